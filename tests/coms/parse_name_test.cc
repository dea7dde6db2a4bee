// Names of generated certificates from their slash form.
#include "coms/parse_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tessary {
namespace {

struct NameFree {
  // The deleter for unique_ptr, so the parsed name is freed on every return path of render().
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};

// The name in OpenSSL's one-line RFC 2253 form, or "<none>".
std::string render(const char* text, bool multi) {
  std::unique_ptr<X509_NAME, NameFree> name(parse_name(text, MBSTRING_UTF8, multi ? 1 : 0));
  if (!name) return "<none>";
  BIO* out = BIO_new(BIO_s_mem());
  // ESC_MSB is removed from the RFC 2253 flags, so bytes above 0x7F print unescaped, as the UTF-8
  // case expects.
  X509_NAME_print_ex(out, name.get(), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  long size = BIO_get_mem_data(out, &data);
  // The memory BIO's data has no terminating NUL, so the string is built from the size returned.
  std::string text_form(data, static_cast<size_t>(size));
  BIO_free(out);
  return text_form;
}

struct NameCase {
  const char* text;
  bool multi;
  const char* expected;  // RFC 2253 order: last first, also inside a multi-valued part
};

class ParseNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParseNameTest, Builds) {
  EXPECT_EQ(GetParam().expected, render(GetParam().text, GetParam().multi)) << GetParam().text;
}

// With multi false a plus belongs to the value and prints escaped; with multi true it joins two
// attributes into one part. An unknown attribute or an empty value is dropped and a trailing slash
// ignored, while a dangling backslash or a part without "=" yields no name.
INSTANTIATE_TEST_SUITE_P(Names, ParseNameTest, ::testing::Values(
    NameCase{"/C=US/O=Example/CN=host1", false, "CN=host1,O=Example,C=US"},
    NameCase{"/CN=a\\/b", false, "CN=a/b"},
    NameCase{"/CN=x+y", false, "CN=x\\+y"},
    NameCase{"/CN=x+OU=ops", true, "OU=ops+CN=x"},
    NameCase{"/O=Org/CN=x+OU=ops/C=DE", true, "C=DE,OU=ops+CN=x,O=Org"},
    NameCase{"/CN=x/", false, "CN=x"},
    NameCase{"/Nonsense=1/CN=kept", false, "CN=kept"},
    NameCase{"/O=/CN=kept", false, "CN=kept"},
    NameCase{"/CN=h\xC3\xA9", false, "CN=h\xC3\xA9"},
    NameCase{"", false, ""},
    NameCase{"/CN=a\\", false, "<none>"},
    NameCase{"/CN=a/OU", false, "<none>"}));

// Null text gives a null name, while the empty string gives an empty name.
TEST(ParseNameNullTest, NoTextNoName) { EXPECT_EQ(nullptr, parse_name(nullptr, MBSTRING_UTF8, 0)); }

}  // namespace
}  // namespace tessary
