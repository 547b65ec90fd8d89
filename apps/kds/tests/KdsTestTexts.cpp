#include "platform/i18n/TranslationsProvider.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

// The display's screens and rules take their words from the text table. A
// test that makes no KdsServices (which installs the display's texts) still
// reads them, in the display's language, from this stand-in; a test that makes
// its own texts or services keeps them.
class DisplayTextsForEveryTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (translationsAccess())
            return;
        if (!s_texts)
            s_texts = new TranslationsProvider(QStringLiteral("az"));
        s_texts->setLanguage(QStringLiteral("az"));
        setTranslationsAccess(&texts);
        m_installed = true;
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (m_installed && translationsAccess() == &texts)
            setTranslationsAccess(nullptr);
        m_installed = false;
    }
    static TranslationsProvider &texts() { return *s_texts; }

    inline static TranslationsProvider *s_texts = nullptr; // lives as long as the program
    bool m_installed = false;
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DisplayTextsForEveryTest);
    return true;
}();

} // namespace
