// The JSON text of kelmdbrestore's --json output: the string escaper over
// the bytes paths and log values hold, and the objects built with it.
#include "restoretool/json_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/json_check.h"

namespace {

TEST(JsonText, StringsAreEscapedAndBytesOfOtherCodePagesKept) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"empty", "", "\"\""},
      {"a Windows path", "C:\\Program Files\\KELM 2D\\kelm2dw.ini", "\"C:\\\\Program Files\\\\KELM 2D\\\\kelm2dw.ini\""},
      {"a share", "\\\\server\\share\\a.fil", "\"\\\\\\\\server\\\\share\\\\a.fil\""},
      {"quotes", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"line ends and a tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {"other control characters", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"a NUL byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"UTF-8 kept as it is", "D:\\Daten\\M\xc3\xbcller\\\xe2\x82\xac.fil", "\"D:\\\\Daten\\\\M\xc3\xbcller\\\\\xe2\x82\xac.fil\""},
      {"a four-byte character", "\xf0\x9f\x93\x81", "\"\xf0\x9f\x93\x81\""},
      {"Latin-1 (the ANSI code page) as \\u00XX", "D:\\M\xfcller\\\xe9t\xe9", "\"D:\\\\M\\u00fcller\\\\\\u00e9t\\u00e9\""},
      {"one bad byte makes the whole text Latin-1", "\xc3\xbc and \xfc", "\"\\u00c3\\u00bc and \\u00fc\""},
      {"a lone continuation byte", "a\x80z", "\"a\\u0080z\""},
      {"an overlong slash", "\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"a UTF-8 surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
      {"cut short", "ab\xe2\x82", "\"ab\\u00e2\\u0082\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = JsonStringOfBytes(c.bytes);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(JsonProblems(json), "");
  }
}

// The text the system gives is converted from the ANSI code page on
// Windows, whose bytes from 0x80 up are that code page's characters, not
// Latin-1's; on POSIX names are bytes, written as JsonStringOfBytes writes
// them.
TEST(JsonText, SystemTextIsConvertedFromTheCodePageOnWindows) {
  struct Case {
    const char* what;
    std::string text;
    std::string json;  // on Windows in code page 1252
  };
  const Case cases[] = {
      {"ASCII", "C:\\KELM 2D\\a.fil", "\"C:\\\\KELM 2D\\\\a.fil\""},
      {"the euro sign, 0x80", "C:\\Listen\x80\\M\xfcller.fil", "\"C:\\\\Listen\xe2\x82\xac\\\\M\xc3\xbcller.fil\""},
      {"bytes that happen to be UTF-8 are still the code page's", "\xc3\xbc", "\"\xc3\x83\xc2\xbc\""},
      {"quotes and control characters", "a\"b\x01", "\"a\\\"b\\u0001\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef _WIN32
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are in code page 1252, the system's is " << GetACP();
    EXPECT_EQ(JsonString(c.text), c.json);
#else
    EXPECT_EQ(JsonString(c.text), JsonStringOfBytes(c.text));
#endif
    EXPECT_EQ(JsonProblems(JsonString(c.text)), "");
  }
}

TEST(JsonText, ObjectsAndArraysAreWellFormed) {
  JsonObject inner;
  inner.Number("carried", 2).Text("names", "A, \"B\"");
  JsonObject o;
  o.Number("schema", 1).Text("path", "C:\\x").Flag("ok", true).Flag("no", false).Null("none");
  o.Number("negative", -5).Raw("merge", inner.text()).Raw("list", JsonArray({"1", "\"two\"", inner.text()}));
  o.Raw("empty", JsonArray({})).Raw("object", JsonObject().text());
  EXPECT_EQ(o.text(),
            "{\"schema\":1,\"path\":\"C:\\\\x\",\"ok\":true,\"no\":false,\"none\":null,\"negative\":-5,"
            "\"merge\":{\"carried\":2,\"names\":\"A, \\\"B\\\"\"},\"list\":[1,\"two\",{\"carried\":2,"
            "\"names\":\"A, \\\"B\\\"\"}],\"empty\":[],\"object\":{}}");
  EXPECT_EQ(JsonProblems(o.text()), "");
  // The checker itself refuses what is not JSON.
  for (const char* bad : {"{", "{\"a\":}", "[1,]", "\"a\x01\"", "{\"a\":1}x", "\"\\x\"", "01"})
    EXPECT_NE(JsonProblems(bad), "") << bad;
}

}  // namespace
