// How a principal travels: the wire, session certificates, the
// authentication string, and what its texts and logs let out.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "core/log.h"
#include "mesg/message.h"
#include "principal/principal.h"
#include "principal/principal_xlator.h"

namespace tessary {
namespace {

std::string taken(char* text) {
  std::string out = text != nullptr ? text : "<none>";
  std::free(text);
  return out;
}

// ---- The wire

class PrincipalWireTest : public ::testing::Test {
 protected:
  // The library is composed once for the whole suite, before the first test of this fixture runs,
  // and every test below reads and writes through it.
  static void SetUpTestSuite() { composeLibrary(); }

  // Reads one object of `type` from what `write` put into a message.
  template <class Write>
  static std::unique_ptr<Principal> read(int type, Write write, int* result) {
    // The object is written and framed, then every buffer of the chain is joined into one string.
    // A second Message parses those bytes as a receiver would.
    Message out(1);
    write(out);
    out.finishFrame();
    std::string bytes;
    // Each buffer contributes only its `used` bytes, not its whole capacity.
    for (const MessageBuffer* b = out.firstBuffer(); b != nullptr; b = b->next)
      bytes.append(reinterpret_cast<const char*>(b->data()), b->used);
    bytes.erase(0, 9);  // the frame header
    // The reading message is built over the body alone, since the header was dropped just above.
    Message in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Translatable* obj = nullptr;
    *result = in.readObject(type, &obj);
    // The caller owns the result. When readObject leaves obj null, the pointer is null, which the
    // failing cases below check.
    return std::unique_ptr<Principal>(static_cast<Principal*>(obj));
  }
};

// Codes 7 and 97 lead to the same translator function, so an object written under either code is
// read back by it.
TEST_F(PrincipalWireTest, CodeSevenAlwaysFindsThePrincipalTranslator) {
  EXPECT_EQ(MessageBase::findXlatorFn(7), &PrincipalXlator);
  EXPECT_EQ(MessageBase::findXlatorFn(97), &PrincipalXlator);
}

TEST_F(PrincipalWireTest, RoundTripsUnderBothCodes) {
  // A negative session id checks that the sign survives the wire.
  const Principal sent("a,T`ua,x`ta,y`na@svc,tok", "dom", "sig", -42);
  for (int code : {7, 97}) {
    int r = -1;
    auto p = read(code, [&](Message& m) { m.writeObject(code, &sent); }, &r);
    ASSERT_EQ(r, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getEncodedString(), sent.getEncodedString());
    EXPECT_STREQ(p->getDomain(), "dom");
    EXPECT_STREQ(p->getSig(), "sig");  // the wire keeps the secret
    EXPECT_EQ(p->getSessionId(), -42);
    EXPECT_TRUE(p->isFlagSet(1));
  }
  int r = -1;
  // A default-constructed principal also round-trips: its null string and null domain come back as
  // null pointers, not as empty strings.
  const Principal empty;
  auto p = read(7, [&](Message& m) { m.writeObject(7, &empty); }, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(p->getEncodedString(), nullptr);
  EXPECT_EQ(p->getDomain(), nullptr);
}

TEST_F(PrincipalWireTest, FieldsOneToThreeAreRequiredAndFourDefaults) {
  struct Case {
    const char* what;
    bool s, domain, sesn;
    // Case flags choose which of fields 1 to 3 are written, and `sig` chooses how field 4 is
    // written. `readSig` is the signature expected after reading; it is unused when `ok` is false.
    int sig;  // 0 absent, 1 text, 2 null item, 3 not a string
    bool ok;
    const char* readSig;
  };
  // Leaving out any of fields 1 to 3 makes the read fail. Field 4 may be absent, null or an int,
  // and in each of those cases the reader falls back to "PV".
  const Case cases[] = {
      {"all four", true, true, true, 1, true, "xsig"},
      {"no sig", true, true, true, 0, true, "PV"},
      {"null sig", true, true, true, 2, true, "PV"},
      {"sig of another kind", true, true, true, 3, true, "PV"},
      {"no s", false, true, true, 1, false, nullptr},
      {"no domain", true, false, true, 1, false, nullptr},
      {"no sesn", true, true, false, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int r = 0;
    auto p = read(7,
                  [&](Message& m) {
                    // The object is assembled by hand from a header, numbered fields and a
                    // trailer. This lets fields be left out or given the wrong type, which
                    // writeObject on a Principal would not do.
                    m.writeObjectHeader(7);
                    if (c.s) m.writeStringField(1, "f`u,x");
                    if (c.domain) m.writeStringField(2, "dom");
                    if (c.sesn) m.writeInt32Field(3, 8);
                    if (c.sig == 1) m.writeStringField(4, "xsig");
                    if (c.sig == 2) m.writeStringField(4, nullptr);
                    if (c.sig == 3) m.writeInt32Field(4, 1);
                    m.writeObjectTrailer();
                  },
                  &r);
    // A failed read returns non-zero and yields no object.
    if (!c.ok) {
      EXPECT_NE(r, 0);
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_EQ(r, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getSig(), c.readSig);
    EXPECT_EQ(p->getSessionId(), 8);
  }
}

// ---- Certificates

struct X509Free {
  // Deleter that makes Cert release the certificate with X509_free when it goes out of scope.
  void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;

EVP_PKEY* signingKey() {
  // One Ed25519 key is generated on the first call and reused for every certificate; it lives for
  // the rest of the process.
  static EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  return key;
}

// The extension's octets: the text as a DER UTF8String, or its bare bytes.
std::string derUtf8(const std::string& text) {
  // Wraps the text in an ASN1_TYPE and lets i2d encode the tag, length and bytes into a buffer
  // OpenSSL allocates; that buffer is copied out and freed. For example, "sg" gives four octets:
  // tag 0x0C, length 2, then 's' and 'g'.
  ASN1_TYPE* t = ASN1_TYPE_new();
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  ASN1_STRING_set(s, text.data(), static_cast<int>(text.size()));
  ASN1_TYPE_set(t, V_ASN1_UTF8STRING, s);
  unsigned char* der = nullptr;
  int n = i2d_ASN1_TYPE(t, &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  ASN1_TYPE_free(t);
  return out;
}

// Adds a non-critical extension (crit 0) at the end of the list (-1). X509_add_ext stores its own
// copy of the extension, so all three locals are freed afterwards.
void addExtension(X509* x, const char* oid, const std::string& octets) {
  ASN1_OBJECT* obj = OBJ_txt2obj(oid, 1);
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char*>(octets.data()),
                        static_cast<int>(octets.size()));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, 0, os);
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
  ASN1_OCTET_STRING_free(os);
  ASN1_OBJECT_free(obj);
}

// An absent optional leaves out that extension or the issuer CN. hugeSerial replaces `serial` with
// a value that does not fit in 32 bits.
struct CertRecipe {
  std::optional<std::string> identity;  // octets of "1.1.1.1"
  std::optional<std::string> sig;       // octets of "1.1.1.2"
  std::optional<std::string> issuerCn;
  int64_t serial = 1;
  bool hugeSerial = false;
};

// Builds a self-signed certificate with version value 2, valid from now for 3600 seconds. Issuer
// and subject are both "O=org", plus the CN when one is given.
Cert makeCert(const CertRecipe& recipe) {
  Cert x(X509_new());
  X509_set_version(x.get(), 2);
  if (recipe.hugeSerial) {
    BIGNUM* bn = nullptr;
    BN_dec2bn(&bn, "1099511627776");  // 2^40
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
    BN_free(bn);
  } else {
    ASN1_INTEGER_set_int64(X509_get_serialNumber(x.get()), recipe.serial);
  }
  // The same name is set as both issuer and subject; the cases below expect the principal's domain
  // to come from its CN.
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("org"), -1, -1, 0);
  if (recipe.issuerCn) {
    // Set as a plain UTF8String so that names past the usual bound can be made.
    X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_UTF8STRING,
                               reinterpret_cast<const unsigned char*>(recipe.issuerCn->data()),
                               static_cast<int>(recipe.issuerCn->size()), -1, 0);
  }
  X509_set_issuer_name(x.get(), name);
  X509_set_subject_name(x.get(), name);
  X509_NAME_free(name);
  X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 3600);
  X509_set_pubkey(x.get(), signingKey());
  if (recipe.identity) addExtension(x.get(), "1.1.1.1", *recipe.identity);
  if (recipe.sig) addExtension(x.get(), "1.1.1.2", *recipe.sig);
  // A null digest is what Ed25519 signing takes. A signing failure is reported, but the
  // certificate is still returned.
  EXPECT_GT(X509_sign(x.get(), signingKey(), nullptr), 0);
  return x;
}

TEST(PrincipalCertificateTest, ThePrincipalOfASessionCertificate) {
  const std::string s = "a,T`ua,x`ta,y,ga@d";
  const std::string longCn(300, 'c');
  // 254 bytes, then a two-byte character across the 255-byte bound.
  const std::string splitCn = std::string(254, 'a') + "\xC3\xA9" + "tail";
  struct Case {
    const char* what;
    CertRecipe recipe;
    bool made;
    const char* s;
    std::string domain;
    const char* sig;
    int sesn;
  };
  // The domain is the issuer CN, or empty when there is none, and is cut to at most 255 bytes. In
  // splitCn, bytes 255 and 256 hold the two-byte character, so the cut falls back to byte 254
  // rather than split it. Serial -3 is kept as is, while 2^40 does not fit and gives -1. The
  // identity extension is required, and a NUL inside either extension rejects the certificate.
  const Case cases[] = {
      {"DER strings", {derUtf8(s), derUtf8("sg"), "issuer.example", 77}, true, s.c_str(),
       "issuer.example", "sg", 77},
      {"bare bytes", {s, "rawsig", "dom", 5}, true, s.c_str(), "dom", "rawsig", 5},
      {"no signature", {s, {}, "dom", 5}, true, s.c_str(), "dom", "PV", 5},
      {"no identity", {{}, "sg", "dom", 5}, false, nullptr, "", nullptr, 0},
      {"NUL inside the identity", {std::string("a\0b", 3), {}, "dom", 5}, false, nullptr, "",
       nullptr, 0},
      {"NUL inside the signature", {s, std::string("a\0b", 3), "dom", 5}, false, nullptr, "",
       nullptr, 0},
      {"no issuer CN", {s, {}, {}, 5}, true, s.c_str(), "", "PV", 5},
      {"long issuer CN", {s, {}, longCn, 5}, true, s.c_str(), longCn.substr(0, 255),
       "PV", 5},
      {"CN cut at a character", {s, {}, splitCn, 5}, true, s.c_str(),
       splitCn.substr(0, 254), "PV", 5},
      {"negative serial", {s, {}, "dom", -3}, true, s.c_str(), "dom", "PV", -3},
      {"serial beyond int", {s, {}, "dom", 0, true}, true, s.c_str(), "dom", "PV", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cert cert = makeCert(c.recipe);
    std::unique_ptr<Principal> p(Principal::createFromCertificate(cert.get()));
    if (!c.made) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getEncodedString(), c.s);
    EXPECT_STREQ(p->getDomain(), c.domain.c_str());
    EXPECT_STREQ(p->getSig(), c.sig);
    EXPECT_EQ(p->getSessionId(), c.sesn);
  }
  // A null certificate yields no principal.
  EXPECT_EQ(Principal::createFromCertificate(nullptr), nullptr);
}

// ---- Texts and logs

// EVP_DecodeBlock counts padding as zero bytes; they are dropped here.
std::string base64Decode(const std::string& text) {
  // Sized to the input length, which is always more than the decoded length of three bytes per
  // four characters.
  std::string out(text.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  EXPECT_GE(n, 0);
  // Counts the trailing '='. "fHwtN3xQVg==" has 12 characters, so the block decodes to 9 bytes;
  // minus 2 padding that leaves 7. With no '=' the count is 0, and empty text also gives 0,
  // because size minus npos minus 1 wraps to zero.
  size_t padding = text.size() - text.find_last_not_of('=') - 1;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

// Per these expectations, a null domain, string or signature is written as an empty field or as
// "PV", and the session id is written in decimal.
TEST(PrincipalTextTest, AuthStringIsOneLineOfBase64) {
  EXPECT_EQ(taken(Principal("a,T`ua,x", "dom", nullptr, 0).asAuthString()),
            "ZG9tfGEsVGB1YSx4fDB8UFY=");  // dom|a,T`ua,x|0|PV
  EXPECT_EQ(taken(Principal(nullptr, nullptr, nullptr, -7).asAuthString()), "fHwtN3xQVg==");  // ||-7|PV

  // Long enough for a line-wrapping encoder to break it; the token stays in.
  std::string s = "f`u,x`t,y`acct@svc," + std::string(200, 'k');
  // The 200-byte token makes the encoding run past usual line widths. The result must still be one
  // line made of whole four-character groups.
  std::string auth = taken(Principal(s.c_str(), "dom", "sg", 12).asAuthString());
  EXPECT_EQ(auth.find('\n'), std::string::npos);
  EXPECT_EQ(auth.size() % 4, 0u);
  EXPECT_EQ(base64Decode(auth), "dom|" + s + "|12|sg");
}

TEST(PrincipalTextTest, TokensAndSignatureAreMaskedInTextAndLog) {
  // Masking shows a token only by its length: "s3cr3tvalue" becomes "<11 chars>" and the empty
  // token becomes "<0 chars>". Every other part is shown as written.
  const char* s = "a,T`ua,x`ta,y`na@svc,s3cr3tvalue,nga`nb@svc`nc@svc,,g";
  const char* masked = "a,T`ua,x`ta,y`na@svc,<11 chars>,nga`nb@svc`nc@svc,<0 chars>,g";

  // The process id in the file name keeps concurrent test processes from sharing one log file.
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("principal_log_" + std::to_string(getpid()));
  ASSERT_EQ(setLog(file.c_str()), 0);
  // Security logging is raised to debug only around the constructor, so that its creation line
  // gets written. It is restored before any assertion.
  int saved = _debug_security;
  _debug_security = kDebug;
  Principal p(s, "dom", "S1GNATURE", 4);
  _debug_security = saved;
  // Logging to the file is stopped before the file is read and then removed.
  setLog(nullptr);
  std::stringstream logged;
  logged << std::ifstream(file).rdbuf();
  std::filesystem::remove(file);

  EXPECT_NE(logged.str().find(std::string("Created a new principal, s = '") + masked +
                              "', domain = 'dom', sig = '<9 chars>', sesn = 4"),
            std::string::npos)
      << logged.str();
  // toString applies the same masks and shows the signature only by its length.
  EXPECT_EQ(taken(p.toString(nullptr)), std::string("{dom, ") + masked + ", <9 chars>}");
  // An empty principal prints NULL for both texts and still reports a two-character signature.
  EXPECT_EQ(taken(Principal().toString(nullptr)), "{NULL, NULL, <2 chars>}");
  EXPECT_EQ(logged.str().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(logged.str().find("S1GNATURE"), std::string::npos);
  // The record itself keeps them.
  EXPECT_STREQ(p.getEncodedString(), s);
  EXPECT_STREQ(p.getSig(), "S1GNATURE");
}

}  // namespace
}  // namespace tessary
