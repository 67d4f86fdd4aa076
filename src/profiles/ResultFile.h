// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace clipvane {

// Which file stands at a name: what a reservation created, so that whatever stands at
// that name later can be told apart from it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;
};

// The file one conversion writes. The result's name is reserved first (an empty file,
// created exclusively); the transcoder then writes a hidden temporary file beside it,
// created exclusively and without following links, through the descriptor kept here, so
// no name is looked up again while it writes. Only a converted and checked result is
// renamed onto the reserved name; a failed one leaves nothing, and a cancelled one is
// kept under a free name that says it is partial ("clip.partial.avi").
//
// The folder is held open by descriptor, so every later step (rename, removal) acts in
// the folder that was reserved in, and a rename never follows a link at its destination.
class ResultFile {
public:
    ResultFile() = default;
    // Discards whatever has not been settled.
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Creates the temporary file for the reserved destination. False, with the reason in
    // error, when it cannot be created. With folder (an open descriptor of the folder the
    // destination was reserved in) every step acts in that folder, not in whatever its
    // path names by then.
    bool open(const QString& destination, const FileIdentity& reservation, QString* error,
              int folder = -1);
    bool isOpen() const { return m_file >= 0; }

    // The descriptor the transcoder inherits, and the path it opens it by.
    int descriptor() const { return m_file; }
    QString writePath() const;
    QString temporaryPath() const;
    // How much has been written so far.
    qint64 size() const;

    // Puts the result in place: onto the reserved name, or, when something else has been
    // put at that name since it was reserved (a link, another file), which is then left
    // alone, onto the next free name. Returns the path the result has now; empty, with
    // the reason in error, when it could not be put anywhere (it is then removed).
    QString commit(QString* error);
    // Keeps what was written under a free name that says it is partial and returns that
    // path; when nothing was written, removes everything and returns an empty text.
    QString keepPartial();
    // Removes the temporary file and the reservation.
    void discard();

    // Marks the result as made from sourcePath (by an extended attribute holding a digest
    // of its absolute path, which travels with the file when it is renamed), so that a
    // later run can tell it from the result of another source with the same name. A file
    // system without extended attributes (FAT, some network shares) keeps no mark.
    void markSource(const QString& sourcePath);
    // Gives the result the source's access and modification times (galleries and file
    // managers sort by them). A source that cannot be asked leaves the times as they are.
    void takeTimesOf(const QString& sourcePath);
    enum class Origin {
        Unmarked,    // no mark: made before marks, or on a file system that keeps none
        ThisSource,  // made from the source asked about
        OtherSource, // made from another source
    };
    // The mark of a source, and which source the file at resultPath says it was made from,
    // asked with that source's mark (worked out once for all the names tried).
    static QByteArray sourceMarkOf(const QString& sourcePath);
    static Origin originOf(const QString& resultPath, const QByteArray& sourceMark);

    // The hidden temporary's name for a result: ".clip.avi.clipvane-HOST-PID-N.tmp". The
    // host and process id name its owner, so that a later run can tell a temporary whose
    // owner has died from one still being written.
    static QString temporaryName(const QString& resultName, const QString& host, qint64 pid,
                                 quint64 number);
    struct Owner {
        QString host;
        qint64 pid = 0;
        bool operator==(const Owner&) const = default;
    };
    // The owner named by a temporary's name; nothing when the name is not one of ours.
    static std::optional<Owner> ownerOf(const QString& fileName);
    // This machine's name as temporary names carry it.
    static QString hostTag();

    // Removes the temporaries in a folder whose owner was a process of this machine that
    // has ended (a run that was killed or crashed), and the empty files such a run
    // reserved their results' names with, so that a rerun finds those names free. Only
    // regular files of this user are removed. Returns how many temporaries were removed.
    static int removeStaleTemporaries(const QString& folder);
    // The same, once per folder in the life of the program.
    static void removeStaleTemporariesOnce(const QString& folder);

private:
    bool reservationIntact() const;
    void removeReservation();
    void closeAll();
    // Renames the temporary onto the reserved name with tag before its extension
    // ("clip" + tag + ".avi"), then "clip" + tag + "0.avi", ... never replacing anything,
    // with the stem shortened where the name would be too long for the file system;
    // returns the name it got, or an empty text.
    QString renameToFreeName(const QString& tag, int* error);

    int m_folder = -1;
    int m_file = -1;
    QString m_folderPath;
    QString m_name;      // the reserved result's file name
    QString m_temporary; // the temporary's file name
    FileIdentity m_reservation;
    bool m_settled = true;
};

} // namespace clipvane
