#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/** The files of a zip archive held in memory: what an OpenDocument package
 *  is. Reads stored and deflated entries; writes the "mimetype" entry first
 *  and uncompressed, as OpenDocument asks, and deflates the others. */
class ZipArchive
{
public:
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
    QByteArray toData() const;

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
