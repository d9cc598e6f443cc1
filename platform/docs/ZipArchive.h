#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/** The files of a zip archive held in memory: what an OpenDocument package
 *  is. Reading and writing go through libzip; writing puts the "mimetype"
 *  entry first and uncompressed, as OpenDocument asks, and deflates the
 *  others.
 *
 *  Archives come from outside (templates on a server), so reading refuses
 *  what would only serve to exhaust memory: an entry that inflates beyond
 *  MaxEntrySize, a whole archive beyond MaxTotalSize, and entries whose
 *  stored bytes overlap (one payload listed many times). */
class ZipArchive
{
public:
    static constexpr qint64 MaxEntrySize = qint64(64) << 20;
    static constexpr qint64 MaxTotalSize = qint64(160) << 20;

    struct Entry
    {
        QString name;
        QByteArray data;
        /** When set, the file on disk whose bytes are the entry's, read only
         *  as the archive is written. */
        QString source;
    };

    /** Reads the archive at path; false with a description on failure. */
    bool load(const QString &path, QString *error = nullptr);
    /** Reads an archive from bytes. */
    bool loadData(const QByteArray &bytes, QString *error = nullptr);
    /** Writes the archive to path as it is compressed, the file appearing
     *  whole or not at all; false with a description on failure. */
    bool save(const QString &path, QString *error = nullptr) const;
    /** The archive's bytes; empty when libzip could not write it. */
    QByteArray toData(QString *error = nullptr) const;

    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    QByteArray file(const QString &name) const;
    /** Replaces the file's contents, or appends it when it is new. */
    void setFile(const QString &name, const QByteArray &data);
    /** Makes the file's contents those of the file at path when the archive
     *  is written, so large contents need not be held in memory. */
    void setFileFromDisk(const QString &name, const QString &path);
    void remove(const QString &name);
    QStringList names() const;

private:
    int indexOf(const QString &name) const;
    /** Adds every entry to an archive open for writing; empty when done,
     *  else why not. */
    QString addEntries(struct zip *zip) const;
    /** Adds every entry and closes the archive, which writes it; on failure
     *  the archive is discarded. Empty when done, else why not. */
    QString writeAndClose(struct zip *zip) const;

    QList<Entry> mEntries;
};
