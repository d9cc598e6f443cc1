/*
 * Loads a zip archive into a list of named entries, lets callers change that list, and writes it
 * out to a file or to bytes. Loading first checks the layout of the raw bytes, then inflates each
 * entry through libzip while counting against the size limits; a failure leaves the list empty.
 * Saving and producing bytes share one path that adds the entries and closes the archive. libzip
 * reads the entries' contents at that closing step, so the list must stay unchanged until then. An
 * entry holds its bytes in memory or names a file on disk.
 */
#include "platform/docs/ZipArchive.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// These are compared with what u32 reads, lowest byte first, so 0x04034b50 stands in the archive
// as the bytes 50 4b 03 04.
constexpr quint32 localHeaderSig = 0x04034b50;
constexpr quint32 centralHeaderSig = 0x02014b50;
constexpr quint32 endRecordSig = 0x06054b50;

quint16 u16(const QByteArray &b, qsizetype at)
{
    // Zip numbers are little-endian: the bytes 34 12 give 0x1234. Without the uchar casts a byte
    // of 0x80 or more could be sign-extended and spoil the result. The caller makes sure that both
    // bytes exist.
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    // The upper half is widened before the shift; as a promoted int, a half of 0x8000 or more
    // would not fit after moving 16 bits.
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

QString megabytes(qint64 bytes)
{
    // Whole megabytes, rounded down: 64 << 20 bytes gives "64".
    return QString::number(bytes >> 20);
}

struct ZipCloser
{
    // Discarding closes an archive without writing, which is all that one opened for reading
    // needs.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

/** Checks that no two entries share stored bytes: libzip reads each entry
 *  where the central directory points, so one deflated payload listed under
 *  many names would inflate once per name. The spans run from each local
 *  header to the end of its data. Empty when sound, else why not. */
QString overlappingEntries(const QByteArray &b)
{
    // The end record is the one whose comment reaches the archive's end (a
    // comment may itself hold the record's signature); failing that, the last.
    qsizetype end = -1;
    qsizetype last = -1;
    // Goes backwards from the last place where a 22-byte record fits, and no further than the
    // longest comment, 65535 bytes, allows. Input shorter than 22 bytes skips the loop and is
    // reported as having no directory.
    for (qsizetype at = b.size() - 22; at >= 0 && at >= b.size() - 22 - 65535; --at) {
        if (u32(b, at) != endRecordSig)
            continue;
        if (last < 0)
            last = at;
        // In an archive of 1003 bytes with a 3-byte comment the record starts at 978, and 978 + 22
        // + 3 = 1003. A signature that merely occurs inside a comment would have to pass the same
        // sum.
        if (at + 22 + u16(b, at + 20) == b.size()) {
            end = at;
            break;
        }
    }
    if (end < 0)
        end = last;
    if (end < 0)
        return QStringLiteral("fim do diretório não encontrado");
    const int count = u16(b, end + 10);
    const qint64 cdOffset = u32(b, end + 16);
    // All bits set in these fields means that the real value is in a zip64 record, which is not
    // read here.
    if (count == 0xffff || cdOffset == 0xffffffff)
        return QStringLiteral("formato zip64 não suportado");

    std::vector<std::pair<qint64, qint64>> spans;
    qsizetype at = qsizetype(cdOffset);
    for (int i = 0; i < count; ++i) {
        // The bounds are tested before the signature is read, and the fixed 46 bytes of a
        // directory header must fit before the end record.
        if (at < 0 || at + 46 > end || u32(b, at) != centralHeaderSig)
            return QStringLiteral("diretório corrompido");
        const qint64 csize = u32(b, at + 20);
        const qint64 local = u32(b, at + 42);
        if (csize == 0xffffffff || local == 0xffffffff)
            return QStringLiteral("formato zip64 não suportado");
        // Moves past the fixed part and the name, extra field and comment. With a name of 8 bytes
        // and nothing else that is 54 bytes; the next round checks the new position.
        at += 46 + u16(b, at + 28) + u16(b, at + 30) + u16(b, at + 32);
        if (local + 30 > b.size() || u32(b, local) != localHeaderSig)
            return QStringLiteral("cabeçalho local corrompido");
        // The name and extra lengths come from the local header, since its extra field may differ
        // from the directory's. The size comes from the directory, since a local header may leave
        // it at zero. A header at 0 with an 8-byte name and 39 bytes of data ends at 0 + 30 + 8 +
        // 0 + 39 = 77.
        const qint64 dataEnd = local + 30 + u16(b, local + 26) + u16(b, local + 28) + csize;
        if (dataEnd > cdOffset)
            return QStringLiteral("dados fora do arquivo");
        spans.emplace_back(local, dataEnd);
    }
    // Once sorted by start, comparing neighbours is enough: if two spans overlap, the first of
    // them also overlaps the one right after it. Spans 0 to 77 and 77 to 150 only touch and pass;
    // two spans of 0 to 77 fail, as 0 < 77.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second)
            return QStringLiteral("entradas sobrepostas");
    }
    return {};
}

} // namespace

bool ZipArchive::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                         .arg(path, f.errorString());
        return false;
    }
    // The compressed archive is capped too: it is read whole into memory.
    if (f.size() > MaxTotalSize) {
        if (error)
            *error = QStringLiteral("O arquivo %1 passa de %2 MB.").arg(path, megabytes(MaxTotalSize));
        return false;
    }
    return loadData(f.readAll(), error);
}

bool ZipArchive::loadData(const QByteArray &b, QString *error)
{
    // Clears the entries already read, so a failed load never leaves half an archive behind.
    auto fail = [this, error](const QString &why) {
        mEntries.clear();
        if (error)
            *error = QStringLiteral("Arquivo compactado inválido: %1").arg(why);
        return false;
    };
    mEntries.clear();
    // Runs on the raw bytes before libzip sees them, so that repeated payloads are refused before
    // anything is inflated.
    if (const QString why = overlappingEntries(b); !why.isEmpty())
        return fail(why);

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer. It reads straight from b, which therefore has to
    // outlive the zip handle; the caller's reference does.
    zip_source_t *src = zip_source_buffer_create(b.constData(), zip_uint64_t(b.size()), 0, &zerr);
    if (!src) {
        const QString why = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    // On success the archive takes over src and frees it when it is closed. On failure src is
    // still ours, hence the explicit free below.
    ZipHandle zip(zip_open_from_source(src, ZIP_RDONLY, &zerr));
    if (!zip) {
        zip_source_free(src);
        const QString why = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    zip_error_fini(&zerr);

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return fail(QString::fromUtf8(zip_strerror(zip.get())));
        Entry e;
        e.name = QString::fromUtf8(rawName);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0)
            return fail(QString::fromUtf8(zip_strerror(zip.get())));
        // The declared size is checked first and the inflated bytes counted
        // again while reading, since the declaration may lie.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(MaxEntrySize))
            return fail(QStringLiteral("%1 passa de %2 MB descompactado").arg(e.name, megabytes(MaxEntrySize)));
        // The entry's own limit was checked just before, so the conversion and the sum cannot
        // overflow. With 150 MB already read, an entry declaring 20 MB is refused before it is
        // opened.
        if ((st.valid & ZIP_STAT_SIZE) && total + qint64(st.size) > MaxTotalSize)
            return fail(QStringLiteral("o conteúdo passa de %1 MB descompactado").arg(megabytes(MaxTotalSize)));
        // Declared inside the loop, so each file is closed before the next is opened and before
        // the archive itself goes.
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file)
            return fail(QStringLiteral("%1: %2").arg(e.name, QString::fromUtf8(zip_strerror(zip.get()))));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                return fail(QStringLiteral("%1: %2").arg(e.name, QString::fromUtf8(zip_file_strerror(file.get()))));
            if (n == 0)
                break;
            // Counted and checked before the append, so the data kept never passes a limit; at
            // most one buffer of 65536 bytes is inflated beyond it.
            total += n;
            if (e.data.size() + n > MaxEntrySize)
                return fail(QStringLiteral("%1 passa de %2 MB descompactado").arg(e.name, megabytes(MaxEntrySize)));
            if (total > MaxTotalSize)
                return fail(QStringLiteral("o conteúdo passa de %1 MB descompactado").arg(megabytes(MaxTotalSize)));
            e.data.append(buffer, qsizetype(n));
        }
        mEntries.append(std::move(e));
    }
    return true;
}

QString ZipArchive::writeAndClose(zip_t *zip) const
{
    // This method uses up zip whatever the outcome: a successful zip_close frees it, and otherwise
    // it is discarded here. Callers must not touch it afterwards.
    QString why = addEntries(zip);
    if (why.isEmpty() && zip_close(zip) == 0)
        return {};
    // An empty reason at this point means that zip_close failed. Its message has to be copied
    // before zip_discard frees the archive that holds it.
    if (why.isEmpty())
        why = QString::fromUtf8(zip_strerror(zip));
    zip_discard(zip);
    return why;
}

QString ZipArchive::addEntries(zip_t *zip) const
{
    if (mEntries.isEmpty())
        return QStringLiteral("nenhum arquivo no pacote");
    // Pointers into mEntries, so no contents are copied. The other entries keep their order:
    // content.xml, mimetype, styles.xml becomes mimetype, content.xml, styles.xml.
    QList<const Entry *> order;
    for (const Entry &e : mEntries) {
        if (e.name == QLatin1String("mimetype"))
            order.prepend(&e);
        else
            order.append(&e);
    }
    for (const Entry *e : order) {
        const QByteArray name = e->name.toUtf8();
        const QByteArray source = QFile::encodeName(e->source);
        // Neither source copies the contents. The buffer points into the entry's data and the disk
        // file is read when the archive is closed, so both must last until zip_close has run.
        zip_source_t *data = e->source.isEmpty()
                                 ? zip_source_buffer(zip, e->data.constData(), zip_uint64_t(e->data.size()), 0)
                                 : zip_source_file(zip, source.constData(), 0, 0);
        // Once added, the source belongs to the archive; if adding fails it is still ours and is
        // freed below.
        const zip_int64_t index = data ? zip_file_add(zip, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                zip_source_free(data);
            return QString::fromUtf8(zip_strerror(zip));
        }
        // An empty entry held in memory is stored as well, having nothing to compress. One that
        // comes from disk is deflated without looking at its size, unless it is the mimetype.
        const bool stored = e->name == QLatin1String("mimetype") || (e->source.isEmpty() && e->data.isEmpty());
        zip_set_file_compression(zip, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    return {};
}

QByteArray ZipArchive::toData(QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("Não foi possível compactar o documento: %1").arg(why);
        return QByteArray();
    };
    if (mEntries.isEmpty())
        return fail(QStringLiteral("nenhum arquivo no pacote"));

    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!out) {
        const QString why = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    // The archive's bytes are read back from the buffer after closing.
    zip_source_keep(out);
    // There are now two references: closing the archive uses up one, and this owner drops the
    // other on every way out of the method.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> outOwner(out, &zip_source_free);
    zip_t *zip = zip_open_from_source(out, ZIP_TRUNCATE, &zerr);
    if (!zip) {
        zip_source_free(out); // the reference zip_open_from_source did not take
        const QString why = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    zip_error_fini(&zerr);

    if (const QString why = writeAndClose(zip); !why.isEmpty())
        return fail(why);

    zip_stat_t st;
    zip_stat_init(&st);
    // The order matters: the size has to be known before the source is opened and the array below
    // is sized from it.
    if (zip_source_stat(out, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(out) != 0)
        return fail(QString::fromUtf8(zip_error_strerror(zip_source_error(out))));
    // Left uninitialized because the read fills it whole; a shorter read is refused below, so
    // unset bytes never reach the caller.
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    if (read != zip_int64_t(st.size))
        return fail(QString::fromUtf8(zip_error_strerror(zip_source_error(out))));
    return bytes;
}

bool ZipArchive::save(const QString &path, QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, why);
        return false;
    };
    // libzip writes beside the target and renames over it once complete.
    const QByteArray file = QFile::encodeName(path);
    int code = 0;
    // Starts from an empty archive whether or not the file exists. No archive object exists on
    // failure, so the reason comes as a number that is turned into text below.
    zip_t *zip = zip_open(file.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t zerr;
        zip_error_init_with_code(&zerr, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    if (const QString why = writeAndClose(zip); !why.isEmpty())
        return fail(why);
    return true;
}

QByteArray ZipArchive::file(const QString &name) const
{
    // A missing name gives empty bytes, and so does an entry set from disk, whose contents are not
    // loaded here.
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : mEntries[i].data;
}

void ZipArchive::setFile(const QString &name, const QByteArray &data)
{
    const int i = indexOf(name);
    if (i < 0) {
        mEntries.append({name, data, {}});
    } else {
        mEntries[i].data = data;
        // addEntries prefers source when it is set, so a path left over would win over the new
        // data.
        mEntries[i].source.clear();
    }
}

void ZipArchive::setFileFromDisk(const QString &name, const QString &path)
{
    const int i = indexOf(name);
    if (i < 0) {
        mEntries.append({name, {}, path});
    } else {
        // Drops the bytes held until now. The file at path must still be there when save or toData
        // runs.
        mEntries[i].data.clear();
        mEntries[i].source = path;
    }
}

void ZipArchive::remove(const QString &name)
{
    const int i = indexOf(name);
    if (i >= 0)
        mEntries.removeAt(i);
}

QStringList ZipArchive::names() const
{
    QStringList list;
    for (const Entry &e : mEntries)
        list.append(e.name);
    return list;
}

int ZipArchive::indexOf(const QString &name) const
{
    // The comparison is exact, including case. If an archive lists a name twice, the first entry
    // is the one that is read, replaced or removed.
    for (int i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].name == name)
            return i;
    }
    return -1;
}
