#pragma once
// Per-user project access: the three access lines that end every project file ("AccessTime",
// "AccessInfo", "DoNotDelete"), the packing of the signed-in user's identity and the check that
// refuses a project saved by another user or copied under another name.
//
// Values are scrambled with the access key (AccessKey(), a setting) or, for the identity, with the
// plain save time. Control characters that a scramble can produce are written as the Unicode
// "control pictures" U+2400..U+241F so that a value never breaks its line; reading maps them back.

#include "StatusCodes.h"

#include <QString>

class QLocale;
class TTextFile;
class TProjectParameters;
struct UserParameters;

inline constexpr int AccessRefused = Status::ProjectOfAnotherUser;
inline constexpr int AccessDateUnreadable = Status::AccessDateUnreadable;
// The access lines are there but do not read (the status of an unreadable access time).
inline constexpr int AccessLinesDamaged = AccessDateUnreadable;
// The file is empty, cut off before its access lines, or does not read to its end.
inline constexpr int ProjectFileDamaged = Status::ReadError;

// ScrambleText(name + "!x#" + first name + "!x#" + registration number, key).
QString PackUserIdentity(const UserParameters& identity, const QString& key);
// The identity of a value; a valid release prefix (the scrambled decimal length of the rest, filled
// with "*" to 4 characters) sets released and the open project's Unblocked. True when released or
// all three texts are non-empty.
bool UnpackUserIdentity(const QString& value, const QString& key, QString& name, QString& firstName,
                        QString& regNumber, bool& released);
// Name, first name and registration number all non-empty after trimming.
bool IsUserIdentityComplete(const UserParameters& identity);

// The access time text T unscrambled from the value; parsed with the system settings, then those of
// the locale, then the German ones. False when no attempt succeeds or T is empty.
bool ParseAccessTime(const QString& value, const QLocale& locale, QString& plain);

// The stored file name (third token of DoNotDelete) equals the name (without folder) of the file,
// letter case counting; a value without three tokens passes. The project's autosave copy carries the
// project's name, so it is refused under its own name and opens when copied back under that one.
bool CheckDoNotDeleteName(const QString& fileName, const QString& value);
// The date token equals the project's CreationDate and the file-name token the name of its FileName.
bool CheckDoNotDeleteFull(const TProjectParameters& project, const QString& value);

// 0 access granted (also at once when validated), 4004 refused, or the open error. A file that is
// damaged says so instead of refusing: ProjectFileDamaged (the read error, 100) for a file that is
// empty, ends before its access lines (every project file ends with them) or does not read to its
// end, AccessLinesDamaged for access lines that are there but do not read (an access time that is
// no date, an identity without its separators, a block cut short). Each line is decoded on its own
// (TextFiles.h), so a single-byte character typed elsewhere in the file does not touch the access
// lines.
int CheckProjectAccess(const QString& fileName, bool validated);
// What the main window tells the user about a status of CheckProjectAccess; empty for 0.
QString ProjectAccessMessage(int status);

// Writes the three lines for a save now by the signed-in user into the file named fileName. Its name
// without folder goes into DoNotDelete; for the project's autosave copy (AutoSaveFileName) and for
// an exported copy the name of the project's own file goes there instead.
void WriteAccessLines(TTextFile& file, const TProjectParameters& project, const QString& fileName,
                      bool exportCopy = false);

// The scrambled values as they stand in the file and back: EncodeAccessValue and DecodeAccessValue
// (StringUnit.h).
