#pragma once

#include "platform/base/Guid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CMediaTypeChecker;

// The join list's rules that hold without a window: what a row shows, which files join, how rows
// move and which commands are enabled. Values and free functions; one thread at a time.
namespace tasks {

// What the join list reads of a file's probe.
struct JoinFileFacts
{
    QString path;
    int fileType = 0;
    std::int64_t duration = 0; // 100-ns units
    int videoStreams = 0;
    int audioStreams = 0;
    int subtitleStreams = 0;
    std::uint32_t fourcc = 0; // 0x454E4F4E ("NONE") without video
    int width = 0;
    int height = 0;
    QByteArray codecPrivate;
    double frameRate = 0.0;
    GUID videoSubtype;
    int audioFormatTag = -1; // -1 without audio
    QString audioFormatName;
    int sampleRate = 0;
    int channelMode = 0; // 0 stereo, 3 mono
    int bitRate = 0;
    bool variableBitRate = false;
    GUID subtitleSubtype; // of the first subtitle stream; null when none
    QString subtitleFormatName;
    QStringList sideFiles;
    QString sideFileKind; // "SRT", "ASS", "GPS" of side file 0; empty when none
    bool hasGpsChunks = false;
};

// The facts of a probed file (the side file's kind is read by probing it).
JoinFileFacts ReadJoinFileFacts(const CMediaTypeChecker &probe);

// Files of these types never join: MPEG program, transport and elementary streams, and flagged
// Matroska files.
bool IsRefusedJoinType(int fileType, bool mkvFlag);

// Probes a file for the list (the probe's graph released): null when the probe fails or the type is
// refused. Any thread.
std::unique_ptr<CMediaTypeChecker> ProbeJoinFile(const QString &path);

// One row: the facts shown and the row's own copy of the probe, which moves with the row.
struct JoinRow
{
    JoinFileFacts facts;
    std::unique_ptr<CMediaTypeChecker> probe; // may be null (rows made from facts alone)
};

inline constexpr int kJoinColumnCount = 20;

struct JoinColumn
{
    const char *key; // null for the number column
    const char *title;
    int width;
};
const JoinColumn &JoinColumnAt(int column);
// The titles in the current interface language.
QStringList JoinColumnTitles();

// The stream choices of the list: -1 all streams, 0 none, n stream n.
struct JoinStreamChoices
{
    int video = -1;
    int audio = -1;
    int subtitle = -1;
};

// The text of a cell; `row` counts from 0, `dest` is the output-name text.
QString JoinCellText(const JoinFileFacts &facts, int row, int column, const QString &dest,
                     const JoinStreamChoices &choices);

// Short names of the file types 0..20, and the index of a short name (0 when none).
QString JoinTypeShortName(int fileType);
int JoinTypeIndex(const QString &text);

// 0 joinable, 1 cannot be joined, 2 different parameters; every file against the first.
int CheckJoinCompatibility(const std::vector<const JoinFileFacts *> &files);

// Sorts paths by their UTF-16 code units, upper case before lower case.
void SortByCodeUnits(QStringList &paths);

// Moves the row at `from` to `to` (both in range), the rows between shifting by one; the row's
// probe copy goes with it.
void MoveJoinRow(std::vector<JoinRow> &rows, int from, int to);

// The window's menu and toolbar state. `busy`: adding or joining; every command that changes the
// list is refused then.
struct JoinMenuState
{
    bool save = false;  // Save, Save As
    bool start = false; // Start Joining
    bool load = false;  // Load Join List
    bool add = false;   // Add Media File(s), Add Folder, Set Output File Name
    bool moveUp = false;
    bool moveDown = false;
    bool deleteSelected = false;
    bool clear = false;
    bool inputFolder = false;
    bool outputFolder = false;
};
JoinMenuState JoinMenuEnabled(int rows, const std::vector<int> &selected, bool hasOutputName, bool busy);

// The list's context menu for the cell under the cursor.
struct JoinContextMenu
{
    // The copy item: none, "Copy Source File Name" (column 1) or "Copy Output File Name" (column 2).
    enum class Copy { None, Source, Output };
    Copy copy = Copy::None;
    bool copyEnabled = false;
    bool openDestination = false; // the open item names the destination file (else the source)
    bool start = false;
    bool deleteSelected = false;
    bool moveUp = false;
    bool moveDown = false;
    bool inputFolder = false;
    bool openFile = false;
    bool outputFolder = false;
};
JoinContextMenu JoinContextMenuFor(int hitRow, int hitColumn, const QString &cellText, int rows,
                                   const std::vector<int> &selected, const QString &dest);

} // namespace tasks
