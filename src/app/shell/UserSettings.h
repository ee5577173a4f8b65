#pragma once
// The per-user settings kept outside project and parameter files (program paths, start-up
// switches, hint flags, the last image, the recent projects and the signed-in identity), the
// registration of the project file type with the desktop and the look-up of the programs the
// desktop uses for a file type.
//
// The settings live twice: as QSettings values under "Software/Tevo" and in the user settings
// file ApplicationSettings.UserSettingsFile ("Tevo.pui" in the per-user data folder). Start-up
// reads the QSettings values first, then the file, whose values win; the end of the run writes
// both. Fields go to and come from ApplicationSettings and CurrentUser; the hint flags are
// HintFlags; the recent projects are the caller's list (the main window's History).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QSettings;

// One entry per hint message: true = the user chose not to see it again.
extern std::vector<bool> HintFlags;

inline constexpr int MaxHistoryCount = 8;

// The rule of the recent-project list: nothing for an empty name or one without an extension;
// with append the name is added at the end (duplicates kept), otherwise an equal entry is removed
// and the name goes to the front; the list keeps at most MaxHistoryCount entries.
void AddToHistoryList(QStringList& history, const QString& fileName, bool append);

// ---- Start and end of the run ------------------------------------------------------------------

// What the main window calls at start: registers ".tvj" with this program, looks up the programs
// for "htm", "pdf" and "wrl", reads the QSettings values, then the user settings file. Nothing
// escapes; a failing step leaves what was read so far.
void LoadUserSettings(QStringList& history);
// What the main window calls at close: the QSettings values, then the user settings file.
void SaveUserSettings(const QStringList& history);

// The store of the values: the user's native settings of organisation "Tevo"; the values
// themselves are under the group RegistryGroup.
std::unique_ptr<QSettings> OpenRegistrySettings();
inline constexpr const char* RegistryGroup = "Software/Tevo";

// ---- The four steps, on explicit stores ---------------------------------------------------------

// Reads the values present under RegistryGroup. The programs count only when the named file
// exists; the history only when "ImageFile" is present. "LoginPassword" replaces the password
// prompt's default (it is read, never written).
void ReadRegistrySettings(QSettings& registry, QStringList& history);
// Reads the key=value file when it exists; its values replace those of the registry (the program
// paths as they stand, numbers only when they read as whole numbers). History and hints stay.
void ReadUserSettings(const QString& fileName);
// Writes every value; the access time becomes now and "Info" and "Login" are scrambled with it.
void WriteRegistrySettings(QSettings& registry, const QStringList& history);
// Writes the file's lines in their fixed order through a temporary file; 0 or the write status
// (a failure leaves the previous file and is otherwise not reported).
int WriteUserSettings(const QString& fileName, const QStringList& history);

// ---- Identity values ---------------------------------------------------------------------------

// "Info", "Login" and "Access" of a store into CurrentUser, each only when present (empty
// value = absent); the key of Info and Login is the access text.
void ApplyStoredIdentity(const QString& access, const QString& info, const QString& login);
// The sign-in times of a "Login" value; false (times unchanged) when the unscrambled text has no
// "!x#" after its first character. An unreadable time gives 0.
bool UnpackLoginTimes(const QString& login, const QString& key, double& first, double& last);
// Stamps CurrentUser.AccessTime with now and recomputes Info and Login from it; returns the
// access text (German date and time).
QString StampUserIdentity();

// ---- Platform ----------------------------------------------------------------------------------

// The name of the logged-in user.
QString GetWindowsLoginName();

// The version code of the running Windows (0 on other systems and unknown versions) and the
// table behind it: 9x by minor version, NT by major.minor.
std::uint8_t GetWindowsVersionCode();
std::uint8_t WindowsVersionCode(bool ntPlatform, int major, int minor, const QString& servicePack);

// Registers the file type of the extension (".tvj" or "tvj") for the program: a MIME type with
// the glob and a desktop entry whose Exec line quotes the program path, both in the user's XDG
// data folder, then the desktop's caches are refreshed. Only below version code 10.
void RegisterProjectFileType(const QString& extension, const QString& programPath);
// The same into an explicit data folder (holding "mime/" and "applications/"), without refreshing
// any cache; files that already hold the registration are left alone (changed tells whether one
// was written). 0, or 5 when a file could not be written.
int RegisterProjectFileTypeIn(const QString& extension, const QString& programPath, const QString& dataFolder,
                              bool* changed = nullptr);
// The MIME type name and the desktop entry file name used for the extension.
QString ProjectMimeTypeName(const QString& extension);
QString ProjectDesktopFileName();

// The program the desktop opens files of the extension with: the default application of the
// file's MIME type, as a program setting (ProgramCommands.h): the full path of its program, or its
// Exec line with the program's full path when the document needs more arguments than itself.
// Entries that cannot be started safely are passed over; the lists and entries are read only as
// small regular files. Empty when there is none.
void FindAssociatedProgram(const QString& extension, QString& programPath);
// The same with explicit XDG folders (config folders holding "mimeapps.list", data folders
// holding "applications/").
QString FindAssociatedProgramIn(const QString& extension, const QStringList& configFolders,
                                const QStringList& dataFolders);

// Back to the start state (tests): empty hint flags.
void ResetUserSettingsState();
