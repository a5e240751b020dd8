#include <gtest/gtest.h>

#include "httpd/Credentials.h"
#include "httpd/HttpDate.h"
#include "httpd/RequestParser.h"

namespace {

CRequestInfo Parse(std::string_view head, bool expected = true) {
    CRequestInfo request;
    EXPECT_EQ(ParseRequest(head, request), expected) << head;
    return request;
}

} // namespace

TEST(HttpdParser, RequestLineMethodVersionAndFailures) {
    CRequestInfo request = Parse("get /giantshost.htm HTTP/1.0");
    EXPECT_EQ(request.m_nVerb, VERB_GET);
    EXPECT_EQ(request.m_dwVersion, 0x10000u);
    EXPECT_EQ(Parse("GET / HTTP/12.3 trailing").m_dwVersion, (12u << 16) + 3);
    EXPECT_EQ(Parse("GET / HTTP/65537.1").m_dwVersion, (1u << 16) + 1);
    EXPECT_EQ(Parse("BREW / HTTP/1.0").m_nVerb, VERB_UNKNOWN);
    EXPECT_EQ(Parse("  DELETE   /x   HTTP/1.1").m_nVerb, VERB_DELETE);
    // Without a version only GET is accepted, as version 9.
    EXPECT_EQ(Parse("GET /").m_dwVersion, 9u);
    EXPECT_EQ(Parse("HEAD /", false).m_dwVersion, 9u);
    EXPECT_EQ(Parse("GET / http/1.0", false).m_dwVersion, 0u);
    for (const char* bad : {"GET / HTTP/1", "GET", "", "\r\nGET / HTTP/1.0"})
        Parse(bad, false);
}

TEST(HttpdParser, TargetDecodingCredentialsAndQuery) {
    EXPECT_EQ(Parse("GET /a%20b.gck HTTP/1.0").m_strURL, "/a b.gck");
    EXPECT_EQ(Parse("GET /%4 HTTP/1.0").m_strURL, "/%4");
    EXPECT_EQ(Parse("GET /%zz%%41 HTTP/1.0").m_strURL, "/%zz%A");
    EXPECT_EQ(Parse("GET /giantshost.htm?x=1 HTTP/1.0").m_strURL, "/giantshost.htm");
    // An escaped "?" or "@" is part of the file name; only user information before the path
    // counts as credentials.
    EXPECT_EQ(Parse("GET /What%3F.gck?x HTTP/1.0").m_strURL, "/What?.gck");
    for (const char* target : {"/Clan%40War.gck", "/Clan@War.gck"}) {
        const CRequestInfo named = Parse(std::string("GET ") + target + " HTTP/1.0");
        EXPECT_EQ(named.m_strURL, "/Clan@War.gck");
        EXPECT_FALSE(named.m_bCredentials);
    }

    CRequestInfo request = Parse("GET bob:s%3Acret@/giantshost.htm HTTP/1.0");
    EXPECT_TRUE(request.m_bCredentials);
    EXPECT_EQ(request.m_strUserName + "|" + request.m_strPassword, "bob|s:cret");
    EXPECT_EQ(request.m_strURL, "/giantshost.htm");
    request = Parse("GET ann@/x HTTP/1.0");
    EXPECT_EQ(request.m_strUserName + "|" + request.m_strPassword + "|" + request.m_strURL,
              "ann||/x");
    EXPECT_FALSE(Parse("GET /x HTTP/1.0").m_bCredentials);
}

TEST(HttpdParser, HeaderLinesIfModifiedSinceAndAuthorization) {
    const CalendarTime expected{1994, 11, 0, 6, 8, 49, 37, 0};
    for (const char* date : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        CRequestInfo request = Parse(std::string("GET / HTTP/1.0\r\nIf-Modified-Since: ") + date);
        EXPECT_TRUE(request.m_bIfModifiedSince) << date;
        EXPECT_EQ(request.m_IfModifiedSince, expected) << date;
    }
    for (const char* bad : {"If-Modified-Since: sun, 06 Nov 1994 08:49:37 GMT",
                            "if-modified-since: Sun, 06 Nov 1994 08:49:37 GMT"})
        EXPECT_FALSE(Parse(std::string("GET / HTTP/1.0\r\n") + bad).m_bIfModifiedSince) << bad;
    // A later malformed header does not undo an earlier good one.
    EXPECT_TRUE(Parse("GET / HTTP/1.0\nIf-Modified-Since: Sun Nov 6 08:49:37 1994\n"
                      "If-Modified-Since: garbage")
                    .m_bIfModifiedSince);

    // "bob:pass:word" in base64, with an "=" in the middle that does not count.
    CRequestInfo request =
        Parse("GET / HTTP/1.0\r\nHost: x\r\nAuthorization:  Basic Ym9iOnBh=c3M6d29yZA==  ");
    EXPECT_TRUE(request.m_bCredentials);
    EXPECT_EQ(request.m_strUserName + "|" + request.m_strPassword, "bob|pass:word");
    EXPECT_FALSE(Parse("GET / HTTP/1.0\r\nAuthorization: basic Ym9iOnB3").m_bCredentials);
    EXPECT_FALSE(Parse("GET / HTTP/1.0\r\nAuthorization: Basic Ym9i").m_bCredentials); // "bob"
    // Header lines are read even when the request line fails.
    EXPECT_TRUE(Parse("PUT\r\nAuthorization: Basic Ym9iOnB3", false).m_bCredentials);
}

TEST(HttpdParser, HttpDateFormsAndRejections) {
    CalendarTime time;
    EXPECT_TRUE(ParseHttpDate("Monday, 01-Jan-07 00:00:00 GMT", time));
    EXPECT_EQ(time.year, 2007); // two-digit years below 50 are this century
    EXPECT_TRUE(ParseHttpDate("Friday, 31-Dec-99 23:59:59 GMT", time));
    EXPECT_EQ(time.year, 1999);
    EXPECT_TRUE(ParseHttpDate("Mon, 99 Jan 2000 77:88:99", time)); // no range checks here
    EXPECT_EQ(time.day, 99);
    for (const char* bad : {"Sun,", "Sun, 06 Nov 1994 08:49", "Sun, 06 nov 1994 08:49:37 GMT",
                            "Xyz, 06 Nov 1994 08:49:37 GMT", "Sat, 06 November 1994 08:49:37 GMT"})
        EXPECT_FALSE(ParseHttpDate(bad, time)) << bad;
}

TEST(HttpdParser, Base64AndBasicCredentials) {
    std::string bytes;
    EXPECT_EQ(DecodeBase64("", bytes), 0u);
    EXPECT_EQ(DecodeBase64("QUI", bytes), 2u); // leftover bits are dropped
    EXPECT_EQ(DecodeBase64("QU!D", bytes), 0u);
    EXPECT_EQ(DecodeBase64("\xd1UJD", bytes), 3u); // counted by the low seven bits
    EXPECT_EQ(bytes, "ABC");

    std::string user = "before", password;
    EXPECT_FALSE(ParseBasicCredentials("Basic", user, password));
    EXPECT_FALSE(ParseBasicCredentials("Basic !!!", user, password));
    EXPECT_EQ(user, "before");
    // "a:b" then a zero byte and ":c": the text ends at the zero byte.
    EXPECT_TRUE(ParseBasicCredentials("Basic YTpiADpj", user, password));
    EXPECT_EQ(user + "|" + password, "a|b");
}
