#include "UpdateTestSupport.h"
#include "update/VendorWeb.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct VersionCase
{
    const char* a;
    const char* b;
    int expected;
};

TEST (CompareVersions, OrdersDottedNumbers)
{
    const VersionCase cases[] = {
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "1.2", "1.2.0", 0 },
        { "1.2.0", "1.2", 0 },
        { "2rc1", "2", 0 },
        { "", "0.1.0", -1 },
        { "0.1.0", "", 1 },
        { "", "", 0 },
        { "0.1.0", "0.1.0", 0 },
        { "0.2.0", "0.1.0", 1 },
        { "0.1.1", "0.1.0", 1 },
        { "1.0.0", "0.99.99", 1 },
        { "beta", "0", 0 },          // a part without a leading number counts 0
        { "1.x.3", "1.0.3", 0 },
        { "1..2", "1.0.2", 0 },
        { "10000000000", "9999999999", 1 }, // parts beyond 32 bits still compare
    };

    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << "a = \"" << c.a << "\", b = \"" << c.b << "\"";
}

TEST (UpdateCheckDue, OnceADay)
{
    constexpr juce::int64 now = 1'800'000'000'000;
    constexpr juce::int64 day = 86'400'000;

    struct Case
    {
        juce::int64 last;
        bool due;
        const char* what;
    };

    const Case cases[] = {
        { 0, true, "no check made yet" },
        { now - day + 1, false, "86399999 ms since the last check" },
        { now - day, true, "exactly a day" },
        { now - 10 * day, true, "long ago" },
        { now, false, "just now" },
        { now + 3'600'000, false, "clock set back an hour" },
        { now + 10 * day, false, "clock set back ten days" },
        { std::numeric_limits<juce::int64>::min(), true, "corrupt: far before 1970" },
        { std::numeric_limits<juce::int64>::min() + 1, true, "corrupt: nearly as far" },
        { -1, true, "just before 1970" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isUpdateCheckDue (now, c.last), c.due) << c.what;
}

TEST (UpdateRequestAddress, AppendsTheQueryKeysInOrder)
{
    struct Case
    {
        const char* base;
        const char* format;
        const char* expected;
    };

    const Case cases[] = {
        { "https://kovalin.example/sabrel/latest.php", "VST3",
          "https://kovalin.example/sabrel/latest.php?v=0.1.0&os=linux&fmt=VST3" },
        { "http://127.0.0.1:8080/latest", "unknown", "http://127.0.0.1:8080/latest?v=0.1.0&os=linux&fmt=unknown" },
        { "http://127.0.0.1:8080/latest?channel=beta", "VST3",
          "http://127.0.0.1:8080/latest?channel=beta&v=0.1.0&os=linux&fmt=VST3" },
        { "", "VST3", "?v=0.1.0&os=linux&fmt=VST3" },
        { "http://h/p", "a b&c=d", "http://h/p?v=0.1.0&os=linux&fmt=a%20b%26c%3Dd" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (updateRequestAddress (c.base, "0.1.0", c.format), juce::String (c.expected)) << c.base;
}

TEST (VendorWeb, EndpointAndHomePageShareTheDomain)
{
    EXPECT_EQ (vendorweb::updateEndpointUrl(), juce::String ("https://kovalin.example/sabrel/latest.php"));
    EXPECT_EQ (vendorweb::homePageUrl(), juce::String ("https://kovalin.example/"));
    EXPECT_EQ (vendorweb::manualPageUrl(), juce::String ("https://kovalin.example/manual/"));
}

using UpdateBaseAddress = UpdateCheckerTest;

TEST_F (UpdateBaseAddress, VariableReplacesTheEndpointWheneverItExists)
{
    EXPECT_EQ (updateBaseAddress(), vendorweb::updateEndpointUrl());

    setUpdateUrl ("http://127.0.0.1:9/latest");
    EXPECT_EQ (updateBaseAddress(), juce::String ("http://127.0.0.1:9/latest"));

    setUpdateUrl ("");
    EXPECT_EQ (updateBaseAddress(), juce::String());
}

TEST (ReleaseAnnouncement, ReadsOnlyStringProperties)
{
    struct Case
    {
        juce::String body;
        const char* version;
        const char* url;
        const char* notes;
    };

    const Case cases[] = {
        { R"({"version":"0.2.0","url":"https://d/x","notes":"Fixes"})", "0.2.0", "https://d/x", "Fixes" },
        { R"({"version":"0.2.0"})", "0.2.0", "", "" },
        { R"({"url":"https://d/x","notes":"n"})", "", "https://d/x", "n" },
        { R"({"version":2,"url":{"a":1},"notes":[1]})", "", "", "" },
        { R"({"version":{"major":1}})", "", "", "" },
        { R"(["0.2.0"])", "", "", "" },
        { "not json at all", "", "", "" },
        { "<html><body>502 Bad Gateway</body></html>", "", "", "" },
        { R"({"version":"0.2.0")", "", "", "" },
        { "", "", "", "" },
        { R"({"version":"0.2.0","extra":[[[{"deep":[1]}]]]})", "0.2.0", "", "" },
        // The settings file must not hold a processing instruction: such a field is missing.
        { R"({"version":"<r>0.2.0<?x?>y</r>","notes":"n"})", "", "", "n" },
        { R"({"version":"0.2.0","notes":"<b>New</b> <?x?>"})", "0.2.0", "", "" },
        { R"({"version":"0.2.0","notes":"<b>New</b> & ? < >"})", "0.2.0", "", "<b>New</b> & ? < >" },
        // Nor markup that the save's parser would follow deep down, or declarations.
        { "{\"version\":\"0.2.0\",\"notes\":\"" + juce::String::repeatedString ("<a>", 100000) + "&\"}", "0.2.0", "", "" },
        { R"({"version":"0.2.0","notes":"<!DOCTYPE r [<!ENTITY a 'x'>]><r>&a;</r>"})", "0.2.0", "", "" },
        { R"({"version":"0.2.0","notes":"<ul><li>One</li><li>Two</li><li>Three</li><li>Four</li></ul>"})",
          "0.2.0", "", "<ul><li>One</li><li>Two</li><li>Three</li><li>Four</li></ul>" },
        // Text the save's parser gives up on at once stays, however many '<' it holds.
        { R"({"version":"0.2.0","notes":"1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10"})",
          "0.2.0", "", "1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10" },
        { R"({"version":"0.2.0","notes":"a<b<c<d<e<f<g<h<i<j"})", "0.2.0", "", "a<b<c<d<e<f<g<h<i<j" },
        { R"({"version":"0.2.0","notes":"New <?> placeholder syntax"})", "0.2.0", "", "New <?> placeholder syntax" },
        // Brackets inside strings are not nesting.
        { R"({"version":"0.2.0","notes":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})",
          "0.2.0", "", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[" },
    };

    for (const auto& c : cases)
    {
        const auto announcement = parseReleaseAnnouncement (c.body);
        EXPECT_EQ (announcement.version, juce::String (c.version)) << c.body;
        EXPECT_EQ (announcement.url, juce::String (c.url)) << c.body;
        EXPECT_EQ (announcement.notes, juce::String (c.notes)) << c.body;
    }
}

TEST (ReleaseAnnouncement, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    const auto depth = 1 << 20;
    const auto brackets = juce::String::repeatedString ("[", depth);
    const auto quotedThenBrackets = "['\"'," + juce::String::repeatedString ("{\"a\":", depth);

    for (const auto& body : { brackets, "{\"version\":\"0.2.0\",\"x\":" + brackets, quotedThenBrackets })
        EXPECT_TRUE (parseReleaseAnnouncement (body).version.isEmpty());
}
TEST (DownloadUrl, OnlyPlainHttpsAddresses)
{
    // The kinds of reply a server sends are in UpdateCheckAgainstServer.StoresOnlyPlainHttpsAddresses;
    // these are the finer points of the address itself.
    const std::pair<const char*, bool> cases[] = {
        { "https://kovalin.example/", true },
        { "https://kovalin.example", true },
        { "https://dl.kovalin.example:8443/sabrel/0.2.0/Sabrel%20Setup.zip?arch=x64&sig=a+b#top", true },
        { "https://192.0.2.7/x", true },
        { "https://", false },
        { "https:///kovalin.example/", false },
        { "https://user:pass@kovalin.example/", false },
        { "https://kovalin.example@evil.example/", false },
        { "https://kovalin.example:/", false },
        { "https://kovalin.example:44x3/", false },
        { "https://kovalin.example:1234567/", false },
        { "https://[::1]/", false },
        { "https://-kovalin.example/", false },
        { "https://kovalin.example/%", false },
        { "https://kovalin.example/%2", false },
        { "https://kovalin.example/%zz", false },
        { "https://kovalin.example/a\\b", false },
        { "https://kovalin.example/<script>", false },
        { "https://kovalin.example/{a}|^", false },
        { "https://kovalin.example/\t", false },
        { "https://kovalin.example/\x7f", false },
        { "HTTPS://kovalin.example/", false },
        { " https://kovalin.example/", false },
    };

    for (const auto& [address, accepted] : cases)
        EXPECT_EQ (isAcceptableDownloadUrl (address), accepted) << address;

    // Beyond ASCII, even where it is a letter.
    EXPECT_FALSE (isAcceptableDownloadUrl (juce::String::fromUTF8 ("https://k\xc3\xb6valin.example/")));
    EXPECT_FALSE (isAcceptableDownloadUrl (juce::String::fromUTF8 ("https://kovalin.example/\xe2\x80\xae")));
}
} // namespace
