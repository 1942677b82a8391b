/*
 * Checks that conversions between UTF-16 and narrow text follow the calling thread's locale for
 * CP_THREAD_ACP and the process locale for CP_ACP. Each case runs on a fresh thread that switches
 * only its own locale with uselocale, so other tests keep theirs. The Latin-1 cases use an 8-bit
 * locale that Latin1Locale compiles into a temporary folder and copies into a locale object, which
 * Run installs on a worker thread. Both the higher-level converters and the Win32-style calls are
 * covered, including size queries, too-small buffers and replacement of characters the codeset
 * lacks.
 */
#include "platform/base/CodePage.h"
#include "platform/base/CString.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

// Runs fn on a thread whose locale is `name`; CP_THREAD_ACP follows the thread's locale.
template <typename Fn> void OnThreadWithLocale(const char* name, Fn fn)
{
    std::thread t(
        [&]
        {
            // A fatal assertion here leaves only the lambda, so fn is skipped but the thread still
            // ends and is joined.
            locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
            ASSERT_NE(loc, static_cast<locale_t>(nullptr)) << name;
            locale_t old = uselocale(loc);
            fn();
            // The old locale is put back before freeing, since a locale still in use by the thread
            // must not be freed.
            uselocale(old);
            freelocale(loc);
        });
    t.join();
}

// A real 8-bit locale. Machines rarely have one generated, so the test compiles its own
// (localedef, from the locales package) into a private folder.
class Latin1Locale
{
public:
    Latin1Locale()
    {
        char dir[] = "/tmp/qm-locale-XXXXXX";
        // On failure m_dir stays empty and m_locale null, so Run reports the missing locale and
        // the destructor removes nothing.
        if (mkdtemp(dir) == nullptr)
            return;
        m_dir = dir;
        std::string cmd =
            "localedef -i en_US -f ISO-8859-1 " + m_dir + "/en_US.ISO-8859-1 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return;
        // Loaded through setlocale and copied: newlocale would leak the path list it makes
        // of LOCPATH.
        const std::string before = std::setlocale(LC_ALL, nullptr);
        setenv("LOCPATH", m_dir.c_str(), 1);
        const bool loaded = std::setlocale(LC_ALL, "en_US.ISO-8859-1") != nullptr;
        if (loaded)
            m_locale = duplocale(LC_GLOBAL_LOCALE);
        unsetenv("LOCPATH");
        std::setlocale(LC_ALL, before.c_str());
    }
    ~Latin1Locale()
    {
        if (m_locale)
            freelocale(m_locale);
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    Latin1Locale(const Latin1Locale&) = delete;
    Latin1Locale& operator=(const Latin1Locale&) = delete;

    // Runs fn on a thread in this locale.
    template <typename Fn> void Run(Fn fn) const
    {
        ASSERT_NE(m_locale, static_cast<locale_t>(nullptr))
            << "no Latin-1 locale: localedef and the locales package are needed";
        std::thread t(
            [&]
            {
                // m_locale is shared with the thread rather than copied, so this object must
                // outlive it; the join in Run ensures that.
                locale_t old = uselocale(m_locale);
                fn();
                uselocale(old);
            });
        t.join();
    }

private:
    std::string m_dir;
    locale_t m_locale = static_cast<locale_t>(nullptr);
};

} // namespace

TEST(CodePage, ThreadLocaleDecidesTheCodeset)
{
    const char16_t* name = u"Jürgen Ø";
    OnThreadWithLocale(
        "C.UTF-8",
        [&]
        {
            EXPECT_EQ(winplat::WideToAnsi(name, CP_THREAD_ACP), "J\xC3\xBCrgen \xC3\x98");
            EXPECT_EQ(winplat::AnsiToWide("J\xC3\xBCrgen", CP_THREAD_ACP), u"Jürgen");
        });
    Latin1Locale latin1;
    latin1.Run(
        [&]
        {
            EXPECT_EQ(winplat::CodesetOf(CP_THREAD_ACP), "ISO-8859-1");
            EXPECT_EQ(winplat::WideToAnsi(name, CP_THREAD_ACP), "J\xFCrgen \xD8");
            EXPECT_EQ(winplat::AnsiToWide("J\xFCrgen \xD8", CP_THREAD_ACP), name);
            bool usedDefault = false;
            // Latin-1 has neither character: each becomes one replacement, the rest survives.
            EXPECT_EQ(winplat::WideToAnsi(u"Łukasz 山田", CP_THREAD_ACP, &usedDefault),
                      "?ukasz ??");
            EXPECT_TRUE(usedDefault);
        });
}

// No Windows code page is 7-bit: under the C or POSIX locale the ANSI code pages are UTF-8,
// so names from a real directory come through unchanged.
TEST(CodePage, SevenBitLocalesAreTakenAsUtf8)
{
    const std::u16string names[] = {u"Zoë Ångström", u"Łukasz Żółć", u"山田太郎",
                                    u"/o=Corp/cn=Recipients/cn=\U0001F600"};
    for (const char* locale : {"C", "POSIX"})
    {
        OnThreadWithLocale(locale,
                           [&]
                           {
                               EXPECT_EQ(winplat::CodesetOf(CP_THREAD_ACP), "UTF-8") << locale;
                               for (const auto& n : names)
                               {
                                   // Starts as true so the check below proves the call clears it
                                   // when nothing is replaced.
                                   bool usedDefault = true;
                                   std::string a =
                                       winplat::WideToAnsi(n, CP_THREAD_ACP, &usedDefault);
                                   EXPECT_EQ(a, winplat::ToUtf8(n)) << locale;
                                   EXPECT_FALSE(usedDefault) << locale;
                                   EXPECT_EQ(winplat::AnsiToWide(a, CP_THREAD_ACP), n) << locale;
                               }
                           });
    }
    // The process's code page follows the same rule.
    std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(winplat::CodesetOf(CP_ACP), "UTF-8");
    EXPECT_STREQ(static_cast<LPSTR>(CW2A(u"Zoë", CP_ACP)), "Zo\xC3\xAB");
    std::setlocale(LC_ALL, before.c_str());
}

TEST(CodePage, Win32CallsSizeAndConvert)
{
    OnThreadWithLocale(
        "C.UTF-8",
        []
        {
            const char16_t* src = u"TempAdmin1";
            // A null buffer with size 0 only asks for the size; length -1 means the source ends at
            // its terminator, so 10 characters plus it make 11.
            int needed =
                WideCharToMultiByte(CP_THREAD_ACP, 0, src, -1, nullptr, 0, nullptr, nullptr);
            EXPECT_EQ(needed, 11); // terminator included
            char buf[32];
            EXPECT_EQ(
                WideCharToMultiByte(CP_THREAD_ACP, 0, src, -1, buf, sizeof buf, nullptr, nullptr),
                11);
            EXPECT_STREQ(buf, "TempAdmin1");
            // A 4-byte buffer cannot hold the 11 bytes needed, so the call returns 0.
            EXPECT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, src, -1, buf, 4, nullptr, nullptr), 0);

            char16_t wide[32];
            EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "h\xC3\xA9", -1, wide, 32), 3);
            EXPECT_EQ(std::u16string(wide), u"hé");
            EXPECT_STREQ(static_cast<LPSTR>(CW2A(u"é", CP_THREAD_ACP)), "\xC3\xA9");
        });
    Latin1Locale latin1;
    latin1.Run(
        []
        {
            char buf[8];
            BOOL used = FALSE;
            // With an explicit length of 4 no terminator is counted or written, hence the string
            // built from exactly 4 bytes below; the euro sign is missing from Latin-1 and becomes
            // the given "_", while the source's own ? stays.
            EXPECT_EQ(
                WideCharToMultiByte(CP_THREAD_ACP, 0, u"a\u20ACb?", 4, buf, sizeof buf, "_", &used),
                4);
            EXPECT_EQ(std::string(buf, 4), "a_b?");
            EXPECT_TRUE(used);
        });
}
