// The credential entry on Windows, against Wine's Credential Manager: the
// generic credential's exact form, the round trip, the 1,280-unit limit,
// damaged blobs and the missing entry.

#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vemra/signin/vault.hpp"

using namespace vemra::signin;

namespace {

// A service of this test run alone, so that nothing else meets its entry.
class CredentialEntry : public ::testing::Test {
  protected:
    // The service name joins the test's name and the process id, so tests running side by side
    // never share an entry. The target name is spelled out here by hand, apart from
    // credential_target, so that the raw Win32 calls check the name the layer builds. Widening it
    // character by character is right for ASCII only.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        service_ = std::string(VEMRA_CREDENTIAL_SERVICE) + "." + info->name() + "." +
                   std::to_string(GetCurrentProcessId());
        target_ = credential_target(service_);
        target_name_ = L"shared." + std::wstring(service_.begin(), service_.end());
    }
    // The entry is persistent and would outlive the process. The result is ignored because a test
    // may have deleted its entry already, or never made one.
    void TearDown() override { CredDeleteW(target_name_.c_str(), CRED_TYPE_GENERIC, 0); }

    // Writes a blob of raw bytes in the layer's form, as another app might.
    void write_blob(const std::vector<BYTE>& blob) {
        // Goes round vault_put, so a test can store bytes of odd length or broken text. A failed
        // ASSERT in here leaves only this helper; the calling test runs on.
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target_name_.data();
        std::wstring user = L"shared";
        credential.UserName = user.data();
        // Counted in bytes, not in UTF-16 units, which is why an odd length can be stored at all.
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        // The field is not const, but CredWriteW only reads the blob.
        credential.CredentialBlob = const_cast<BYTE*>(blob.data());
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
    }

    std::string service_;
    CredentialTarget target_;
    std::wstring target_name_;
};

// Low byte first, with no terminating zero: L"{" gives 7B 00, and the unit 0xD83D gives 3D D8.
std::vector<BYTE> utf16le(const std::wstring& text) {
    std::vector<BYTE> out;
    for (wchar_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
    }
    return out;
}

// A record's JSON text of exactly `length` characters.
std::string record_text(std::size_t length) {
    // The base is the record with an empty token. Each 'a' needs no escape in JSON and so adds
    // exactly one character: with a base of 70, a length of 1280 takes 1210 of them. The length
    // must not be below the base's size, since the subtraction is unsigned.
    const std::string base = SharedRecord{1, "u1", "", 1700000000000}.to_json();
    return SharedRecord{1, "u1", std::string(length - base.size(), 'a'), 1700000000000}.to_json();
}

}  // namespace

TEST_F(CredentialEntry, RoundTripInTheSharedForm) {
    const std::string record = SharedRecord{1, "user_1", "abcdefghij012345", 5}.to_json();
    ASSERT_TRUE(vault_put(target_, record).has_value());

    // What the maker's other apps look up.
    PCREDENTIALW credential = nullptr;
    // CredReadW allocates one block that holds the structure, its strings and the blob, so every
    // check on them has to come before CredFree.
    ASSERT_TRUE(CredReadW(target_name_.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        << GetLastError();
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(credential->Flags, 0u);
    EXPECT_EQ(std::wstring(credential->UserName), L"shared");
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(credential->AttributeCount, 0u);
    // No alias may come back as a null pointer or as an empty string; both count.
    EXPECT_TRUE(credential->TargetAlias == nullptr || *credential->TargetAlias == L'\0');
    ASSERT_NE(credential->Comment, nullptr);
    EXPECT_NE(std::wstring(credential->Comment), L"");
    // UTF-16LE without a terminating zero.
    const std::wstring wide(record.begin(), record.end());
    // The whole blob is compared, so a stored terminating zero would show as two bytes too many.
    EXPECT_EQ(std::vector<BYTE>(credential->CredentialBlob,
                                credential->CredentialBlob + credential->CredentialBlobSize),
              utf16le(wide));
    CredFree(credential);

    // The result has two layers: the outer one fails when the store can't be read, the inner one
    // is empty when there is no record.
    auto read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->user_id, "user_1");
    EXPECT_EQ((*read)->refresh_token, "abcdefghij012345");
    EXPECT_EQ((*read)->updated_at, 5);

    // Replaced as a whole.
    ASSERT_TRUE(vault_put(target_, SharedRecord{1, "u2", "ZYXWVUTSRQ987654", 6}.to_json()));
    read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ((*read)->user_id, "u2");

    ASSERT_TRUE(vault_delete(target_).has_value());
    // The error code is read straight after the failed call, before another call can overwrite it.
    EXPECT_FALSE(CredReadW(target_name_.c_str(), CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(CredentialEntry, MissingEntryIsNoEntry) {
    // Opening succeeds although nothing is stored; the absence only shows once the secret is read
    // or deleted.
    auto entry = open_entry(target_);
    ASSERT_TRUE(entry.has_value());
    auto secret = (*entry)->get_secret();
    ASSERT_FALSE(secret.has_value());
    EXPECT_TRUE(secret.error().is_no_entry());
    auto deleted = (*entry)->delete_credential();
    ASSERT_FALSE(deleted.has_value());
    EXPECT_TRUE(deleted.error().is_no_entry());

    // One layer up, a missing entry is no error: reading gives an empty record and deleting
    // succeeds, so a delete can be repeated.
    auto read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
    EXPECT_TRUE(vault_delete(target_).has_value());
}

TEST_F(CredentialEntry, At1280UnitsStoredAt1281RefusedAndThePreviousKept) {
    // 1,280 UTF-16 units are 2,560 bytes, the most that Windows takes in one credential blob.
    const std::string fits = record_text(1280);
    ASSERT_EQ(fits.size(), 1280u);
    ASSERT_TRUE(vault_put(target_, fits).has_value());
    auto read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ((*read)->to_json(), fits);

    const std::string too_long = record_text(1281);
    auto put = vault_put(target_, too_long);
    ASSERT_FALSE(put.has_value());
    EXPECT_FALSE(put.error().empty());
    // A refused write must leave the earlier record whole, neither cut short nor deleted.
    read = read_shared_record(target_);
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ((*read)->to_json(), fits);

    // Counted in UTF-16 units, not bytes: 1,280 two-byte characters fit, a
    // character outside the BMP counts twice.
    auto entry = open_entry(target_);
    ASSERT_TRUE(entry.has_value());
    // 1,280 characters of two UTF-8 bytes each are 2,560 bytes but only 1,280 units, so a limit
    // counted in UTF-8 bytes would wrongly refuse them.
    std::string persian;
    for (int i = 0; i < 1280; ++i)
        persian += "\xd9\x88";  // U+0648
    EXPECT_TRUE((*entry)->set_secret(persian).has_value());
    auto secret = (*entry)->get_secret();
    ASSERT_TRUE(secret.has_value());
    EXPECT_EQ(*secret, persian);
    // 640 characters of two units each fill the 1,280 exactly; the extra "a" makes 1,281 and is
    // refused, and the full text stays stored.
    std::string astral;
    for (int i = 0; i < 640; ++i)
        astral += "\xf0\x9f\x93\xa8";  // U+1F4E8, two units
    EXPECT_TRUE((*entry)->set_secret(astral).has_value());
    EXPECT_FALSE((*entry)->set_secret(astral + "a").has_value());
    EXPECT_EQ((*entry)->get_secret().value_or(""), astral);
}

TEST_F(CredentialEntry, DamagedBlobs) {
    auto entry = open_entry(target_);
    ASSERT_TRUE(entry.has_value());
    // Not UTF-16: a lone high surrogate, or an odd number of bytes.
    for (const std::vector<BYTE>& blob :
         {std::vector<BYTE>{0x7b, 0x00, 0x00, 0xd8}, std::vector<BYTE>{0x7b, 0x00, 0x22}}) {
        // The first blob holds the units 0x007B and 0xD800, the second one and a half units.
        write_blob(blob);
        auto secret = (*entry)->get_secret();
        ASSERT_FALSE(secret.has_value());
        // Damage must not look like absence, or a caller would take a broken entry for a missing
        // one.
        EXPECT_FALSE(secret.error().is_no_entry());
        auto read = read_shared_record(target_);
        EXPECT_FALSE(read.has_value()) << "a blob that is not UTF-16 is a store failure";
    }
    // Valid UTF-16 but no record: no record, and the entry stays.
    for (const std::wstring& text : {std::wstring(L"not json"), std::wstring(L"[1,\"u\"]"),
                                     std::wstring(L"{\"v\":2,\"user_id\":\"u1\","
                                                  L"\"refresh_token\":\"abcdefghij012345\"}")}) {
        // The first text doesn't parse, the second is an array instead of an object, and the third
        // differs from the records written above in its version, 2 instead of 1.
        write_blob(utf16le(text));
        auto read = read_shared_record(target_);
        ASSERT_TRUE(read.has_value());
        EXPECT_FALSE(read->has_value());
        PCREDENTIALW credential = nullptr;
        ASSERT_TRUE(CredReadW(target_name_.c_str(), CRED_TYPE_GENERIC, 0, &credential));
        CredFree(credential);
    }
    // An empty blob reads as the empty secret.
    write_blob({});
    EXPECT_EQ((*entry)->get_secret().value_or("?"), "");
}
