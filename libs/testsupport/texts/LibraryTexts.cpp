#include "platform/i18n/TranslationsProvider.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

// A library's tests run without a program, and many of the kitchen display's
// without its services, so without what says where the texts are. Rules and
// screens that take their words from the text table (error descriptions,
// order words) read them, in the programs' first language, from this
// stand-in; a test that installs texts or services of its own keeps them.
class LibraryTextsForEveryTest : public ::testing::EmptyTestEventListener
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new LibraryTextsForEveryTest);
    return true;
}();

} // namespace
