/*
 * Holds two tables of INI cases, one for looking up a key and one for setting it. A row carries
 * the file's text, the section and key asked for, and the outcome expected on Windows. The last
 * two fields are for a case where Wine's outcome differs, and rows that leave them out get a null
 * reason and an empty text.
 */
#pragma once
// The INI cases that Windows' own profile functions decide: the store must read and write them as
// Windows does on every platform, and on Windows the system's functions are held to them too.
// Under Wine a case may say how Wine's functions differ, and why the program follows Windows.

#include <ostream>
#include <string>
#include <vector>

namespace zelvano::test {

// `windows` is the value read. A missing key, a missing section and an empty value all expect an
// empty string, so a row cannot tell them apart. GoogleTest finds PrintTo by argument-dependent
// lookup and shows the case by its name.
struct ProfileReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::string windows;
  const char* wineDiffers = nullptr;
  std::string wine = {};
  friend void PrintTo(const ProfileReadCase& c, std::ostream* out) { *out << c.name; }
};

// `windows` is the whole file after the write, not just the value, so a row also pins line ends,
// order and spelling.
struct ProfileWriteCase {
  const char* name;
  std::string before;  // empty: no file
  const char* section;
  const char* key;
  const char* value;
  std::string windows;
  const char* wineDiffers = nullptr;
  std::string wine = {};
  friend void PrintTo(const ProfileWriteCase& c, std::ostream* out) { *out << c.name; }
};

// In firstOfDuplicateSections the lookup ends with the first [M], which has only A, so K=b in the
// second [M] is not found. In the long value, 2048 characters leave 2047 for text because the last
// one holds the terminating null.
inline std::vector<ProfileReadCase> ProfileReadCases() {
  return {
      {"exactNames", "[MIGRACAO]\r\nHOST=LOCALHOST\r\n", "MIGRACAO", "HOST", "LOCALHOST"},
      {"namesIgnoreCase", "[migracao]\r\nhost=srv\r\n", "MIGRACAO", "HOST", "srv"},
      {"blanksAroundNamesAndValueTrimmed", "  [ MIGRACAO ]  \r\n  HOST  =  srv 1 \t\r\n", "MIGRACAO", "HOST",
       "srv 1"},
      {"emptyValue", "[MIGRACAO]\r\nHOST=\r\n", "MIGRACAO", "HOST", ""},
      {"missingKey", "[MIGRACAO]\r\nPORTA=3050\r\n", "MIGRACAO", "HOST", ""},
      {"missingSection", "[OUTRA]\r\nHOST=x\r\n", "MIGRACAO", "HOST", ""},
      {"keyOfAnotherSection", "[OUTRA]\r\nHOST=x\r\n[MIGRACAO]\r\nPORTA=1\r\n", "MIGRACAO", "HOST", ""},
      {"doubleQuotesRemoved", "[M]\r\nK=\" A B \"\r\n", "M", "K", " A B "},
      {"singleQuotesRemoved", "[M]\r\nK=' A B '\r\n", "M", "K", " A B "},
      {"unpairedQuoteKept", "[M]\r\nK=\"A B\r\n", "M", "K", "\"A B"},
      {"semicolonInsideValueIsNoComment", "[M]\r\nK=a ; b\r\n", "M", "K", "a ; b"},
      {"commentLineIsNoKey", "[M]\r\n;K=a\r\nK=b\r\n", "M", "K", "b"},
      {"firstOfDuplicateKeys", "[M]\r\nK=a\r\nK=b\r\n", "M", "K", "a"},
      {"firstOfDuplicateSections", "[M]\r\nA=1\r\n[X]\r\n[M]\r\nK=b\r\n", "M", "K", ""},
      {"equalsInsideValue", "[M]\r\nK=C:\\A=B.FDB\r\n", "M", "K", "C:\\A=B.FDB"},
      {"unixLineEnds", "[M]\nA=1\nK=2\n", "M", "K", "2"},
      {"lastLineWithoutEnd", "[M]\r\nK=3050", "M", "K", "3050"},
      // As the program's original settings class asks: a 2048-character buffer.
      {"longValueCutToTheBuffer", "[M]\r\nK=" + std::string(3000, 'x') + "\r\n", "M", "K",
       std::string(2047, 'x')},
  };
}

// A new key goes before the next section's header, while an existing key is changed where it
// stands. Only otherLinesKeptAsTheyStand fills the Wine fields.
inline std::vector<ProfileWriteCase> ProfileWriteCases() {
  return {
      {"newFile", "", "MIGRACAO", "HOST", "LOCALHOST", "[MIGRACAO]\r\nHOST=LOCALHOST\r\n"},
      {"newKeyAtEndOfItsSection", "[M]\r\nA=1\r\n[X]\r\nB=2\r\n", "M", "K", "v",
       "[M]\r\nA=1\r\nK=v\r\n[X]\r\nB=2\r\n"},
      {"newSectionAtEndOfFile", "[X]\r\nB=2\r\n", "M", "K", "v", "[X]\r\nB=2\r\n[M]\r\nK=v\r\n"},
      {"spellingOfSectionAndKeyKept", "[Migracao]\r\nHost=A\r\n", "MIGRACAO", "HOST", "B",
       "[Migracao]\r\nHost=B\r\n"},
      {"otherLinesKeptAsTheyStand", "; nota\r\n[M]\r\n  A = 1 \r\n\r\nK=old\r\n", "M", "K", "new",
       "; nota\r\n[M]\r\n  A = 1 \r\n\r\nK=new\r\n",
       "Wine writes the whole file anew from what it parsed, names and values trimmed and empty lines "
       "dropped; Windows changes the key's line only, and an operator's layout must survive a change made "
       "by the dialog",
       "; nota\r\n[M]\r\nA=1\r\nK=new\r\n"},
      {"unixLineEndsBecomeCrLf", "[M]\nK=a\n", "M", "K", "b", "[M]\r\nK=b\r\n"},
  };
}

}  // namespace zelvano::test
