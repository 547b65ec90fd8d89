#include "CartPanelActions.h"

CartPanelActions liveCartPanelActions()
{
    const auto nothingYet = [](QWidget *, std::function<void()> finished) {
        if (finished)
            finished();
    };
    return {nothingYet, nothingYet, nothingYet};
}
