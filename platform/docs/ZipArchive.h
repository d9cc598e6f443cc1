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
    };

    /** Reads the archive at path; false with a description on failure. */
    bool load(const QString &path, QString *error = nullptr);
    /** Reads an archive from bytes. */
    bool loadData(const QByteArray &bytes, QString *error = nullptr);
    /** Writes the archive to path; false with a description on failure. */
    bool save(const QString &path, QString *error = nullptr) const;
    /** The archive's bytes; empty when libzip could not write it. */
    QByteArray toData(QString *error = nullptr) const;

    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    QByteArray file(const QString &name) const;
    /** Replaces the file's contents, or appends it when it is new. */
    void setFile(const QString &name, const QByteArray &data);
    void remove(const QString &name);
    QStringList names() const;

private:
    int indexOf(const QString &name) const;

    QList<Entry> mEntries;
};
