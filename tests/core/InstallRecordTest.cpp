// The install record: written and read back whole, refused when damaged, merged with an
// earlier installation's record, and the name of its key.
#include <gtest/gtest.h>

#include "InstallRecord.h"

namespace {

// The parts are chosen to be awkward: trailing and doubled backslashes, a character whose second
// byte is a backslash, commas and "=" inside names, an empty value name and data with NUL bytes.
TInstallRecord Sample() {
  TInstallRecord r;
  r.LogDigest = DigestText("CreateFile=C:\\App\\a.exe\r\n");
  r.LogSize = 26;
  r.AddFolder("C:\\Tools\\");
  r.AddFolder("C:\\Tools\\\x9C\x5C");  // a double-byte name whose second byte is "\"
  r.AddKey("HKEY_LOCAL_MACHINE", "Software\\\\Vendor\\");
  TRecordedValue overwritten{"HKEY_CURRENT_USER", "Software\\Vendor (x86)\\App", "a,b=c", true, 4,
                          std::string("\x01\0\0\0", 4)};
  r.NoteValue(overwritten);
  r.NoteValue(TRecordedValue{"HKEY_CURRENT_USER", "Software\\Vendor, Inc", "", false, 0, ""});
  return r;
}

TEST(InstallRecord, ReadsBackWhatWasWritten) {
  const TInstallRecord r = Sample();
  TInstallRecord back;
  ASSERT_TRUE(ParseInstallRecord(FormatInstallRecord(r), back));
  EXPECT_EQ(back.LogDigest, r.LogDigest);
  EXPECT_EQ(back.LogSize, 26u);
  // AddFolder drops a trailing backslash, but the 0x5C that ends the second name is half of a
  // character and must stay, or the name would be broken.
  EXPECT_EQ(back.Folders, (std::vector<std::string>{"C:\\Tools", "C:\\Tools\\\x9C\x5C"}));
  // Doubled backslashes became single ones and the trailing one is gone, so different spellings of
  // a key compare equal.
  EXPECT_EQ(back.Keys, std::vector<std::string>{"HKEY_LOCAL_MACHINE\\Software\\Vendor"});
  ASSERT_EQ(back.Values.size(), 2u);
  // The value was noted as "a,b=c"; looking it up in capitals shows that names are matched without
  // regard to case.
  std::optional<TRecordedValue> v =
      back.FindValue("HKEY_CURRENT_USER", "Software\\Vendor (x86)\\App", "A,B=C");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->Existed);
  EXPECT_EQ(v->Type, 4u);
  EXPECT_EQ(v->Data, std::string("\x01\0\0\0", 4));
  v = back.FindValue("HKEY_CURRENT_USER", "Software\\Vendor, Inc", "");
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->Existed);
  EXPECT_TRUE(back.HasFolder("c:\\tools\\"));
  EXPECT_TRUE(back.HasKey("HKEY_LOCAL_MACHINE", "software\\vendor"));
  EXPECT_FALSE(back.HasKey("HKEY_CURRENT_USER", "Software\\Vendor"));
}

// Each text departs from a valid record in one way, and one bad line is enough to refuse the
// whole, even after lines that are in order. The last row passes the length 14 so that the NUL
// inside the folder name gets into the text.
TEST(InstallRecord, DamagedTextIsRefused) {
  const std::string good = FormatInstallRecord(Sample());
  const std::string digest = Sample().LogDigest;
  const std::string cases[] = {
      "",
      "TavrickInstallRecord=2\nLog=" + digest + ",1\n",  // another version
      "TavrickInstallRecord=1\n",                        // no log line
      "TavrickInstallRecord=1\nLog=" + digest + ",1",    // the last line cut
      "TavrickInstallRecord=1\nLog=" + digest.substr(1) + ",1\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",-1\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nLog=" + digest + ",1\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nFolder=C:\\a\\\n",  // not its normal form
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nKey=HKLM\\Software\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nKey=HKEY_USERS\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nValue=HKEY_USERS,4,0g,,x\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nValue=HKEY_USERS,-,00,,x\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nValue=HKEY_USERS,4,00,\n",
      "TavrickInstallRecord=1\nLog=" + digest + ",1\nOther=1\n",
      good.substr(0, good.size() - 1),
      good + std::string("Folder=C:\\a\0b\n", 14),
  };
  for (const std::string& text : cases) {
    TInstallRecord r;
    EXPECT_FALSE(ParseInstallRecord(text, r)) << text;
  }
}

// The log's digest and size stay those of the current installation, while folders, keys and values
// of both are joined. Where both have a value, the earlier record wins, because it holds what was
// there before the first installation.
TEST(InstallRecord, MergeKeepsEarlierPartsAndEarliestData) {
  TInstallRecord earlier = Sample();
  TInstallRecord current;
  current.LogDigest = DigestText("new");
  current.LogSize = 3;
  current.AddFolder("C:\\Other");
  current.AddKey("HKEY_LOCAL_MACHINE", "SOFTWARE\\VENDOR");  // the same key
  // The second installation saw the first one's data, and a value the first did not write.
  current.NoteValue(TRecordedValue{"HKEY_CURRENT_USER", "Software\\Vendor (x86)\\App", "a,b=c",
                                true, 1, "first"});
  current.NoteValue(TRecordedValue{"HKEY_CURRENT_USER", "Software\\Vendor, Inc", "", true, 1, "x"});
  current.NoteValue(TRecordedValue{"HKEY_LOCAL_MACHINE", "Software\\New", "n", false, 0, ""});
  MergeInstallRecord(current, earlier);
  EXPECT_EQ(current.LogDigest, DigestText("new"));
  EXPECT_EQ(current.LogSize, 3u);
  EXPECT_EQ(current.Folders.size(), 3u);
  // The two spellings differ in case alone, so they are one key.
  EXPECT_EQ(current.Keys.size(), 1u);
  ASSERT_EQ(current.Values.size(), 3u);
  const auto v = current.FindValue("HKEY_CURRENT_USER", "Software\\Vendor (x86)\\App", "a,b=c");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Data, std::string("\x01\0\0\0", 4));
  // The current record says the value existed, but that was the first installation's own value;
  // the earlier "did not exist" has to survive.
  EXPECT_FALSE(current.FindValue("HKEY_CURRENT_USER", "Software\\Vendor, Inc", "")->Existed);
  EXPECT_TRUE(current.FindValue("HKEY_LOCAL_MACHINE", "Software\\New", "N"));
}

// The name is in lower case with "/" for "\" and no separator at the end, so that spellings of the
// same folder lead to the same record.
TEST(InstallRecord, KeyNameOfAFolder) {
  EXPECT_EQ(InstallRecordName("C:\\Program Files\\Demo\\"), "c:/program files/demo");
  EXPECT_EQ(InstallRecordName("c:/PROGRAM FILES/demo"), "c:/program files/demo");
  // Double-byte characters stay as they are, a "\" second byte included.
  EXPECT_EQ(InstallRecordName("C:\\\xB0\x5C"), "c:/\xB0\x5C");
  const std::string longName = InstallRecordName("C:\\" + std::string(300, 'a'));
  // A long path is replaced by "#" and 64 hex digits, 65 characters in all. Paths of 300 and 301
  // letters must still give different names.
  EXPECT_EQ(longName.size(), 65u);
  EXPECT_EQ(longName[0], '#');
  EXPECT_NE(longName, InstallRecordName("C:\\" + std::string(301, 'a')));
  // The well-known SHA-256 of empty input, which pins the algorithm: with another one, digests in
  // records already written would no longer match.
  EXPECT_EQ(DigestText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
