#include "platform/docs/ZipArchive.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <zlib.h>

namespace {

constexpr quint32 localHeaderSig = 0x04034b50;
constexpr quint32 centralHeaderSig = 0x02014b50;
constexpr quint32 endRecordSig = 0x06054b50;
constexpr quint16 utf8NameFlag = 0x0800;

quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

bool inflateRaw(const QByteArray &in, qsizetype expected, QByteArray *out)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    out->resize(expected);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out->data());
    zs.avail_out = uInt(out->size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && qsizetype(zs.total_out) == expected;
    inflateEnd(&zs);
    return ok;
}

QByteArray deflateRaw(const QByteArray &in)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(in.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? qsizetype(zs.total_out) : 0);
    deflateEnd(&zs);
    return out;
}

quint32 crcOf(const QByteArray &data)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0),
                         reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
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
    return loadData(f.readAll(), error);
}

bool ZipArchive::loadData(const QByteArray &b, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("Arquivo compactado inválido: %1").arg(why);
        return false;
    };
    mEntries.clear();
    // The end record sits in the last 22 bytes plus at most 64 KiB of comment.
    qsizetype end = -1;
    for (qsizetype at = b.size() - 22; at >= 0 && at >= b.size() - 22 - 65535; --at) {
        if (u32(b, at) == endRecordSig) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return fail(QStringLiteral("fim do diretório não encontrado"));
    const int count = u16(b, end + 10);
    const quint32 cdSize = u32(b, end + 12);
    const quint32 cdOffset = u32(b, end + 16);
    if (cdOffset == 0xffffffffu || qsizetype(cdOffset) + qsizetype(cdSize) > end)
        return fail(QStringLiteral("diretório fora do arquivo"));

    qsizetype at = cdOffset;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > end || u32(b, at) != centralHeaderSig)
            return fail(QStringLiteral("diretório corrompido"));
        const quint16 flags = u16(b, at + 8);
        const quint16 method = u16(b, at + 10);
        const quint32 csize = u32(b, at + 20);
        const quint32 usize = u32(b, at + 24);
        const quint16 nameLen = u16(b, at + 28);
        const quint16 extraLen = u16(b, at + 30);
        const quint16 commentLen = u16(b, at + 32);
        const quint32 local = u32(b, at + 42);
        const quint32 crc = u32(b, at + 16);
        const QByteArray rawName = b.mid(at + 46, nameLen);
        at += 46 + nameLen + extraLen + commentLen;

        if (flags & 0x0001)
            return fail(QStringLiteral("arquivo criptografado"));
        if (csize == 0xffffffffu || usize == 0xffffffffu || local == 0xffffffffu)
            return fail(QStringLiteral("formato zip64 não suportado"));
        if (qsizetype(local) + 30 > b.size() || u32(b, local) != localHeaderSig)
            return fail(QStringLiteral("cabeçalho local corrompido"));
        const qsizetype dataAt = qsizetype(local) + 30 + u16(b, local + 26) + u16(b, local + 28);
        if (dataAt + qsizetype(csize) > b.size())
            return fail(QStringLiteral("dados truncados"));
        const QByteArray raw = b.mid(dataAt, csize);

        Entry e;
        e.name = (flags & utf8NameFlag) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        if (method == 0) {
            e.data = raw;
        } else if (method == 8) {
            if (!inflateRaw(raw, qsizetype(usize), &e.data))
                return fail(QStringLiteral("falha ao descompactar %1").arg(e.name));
        } else {
            return fail(QStringLiteral("método de compactação %1 não suportado").arg(method));
        }
        if (crcOf(e.data) != crc)
            return fail(QStringLiteral("soma de verificação errada em %1").arg(e.name));
        mEntries.append(e);
    }
    return true;
}

QByteArray ZipArchive::toData() const
{
    QList<const Entry *> order;
    for (const Entry &e : mEntries) {
        if (e.name == QLatin1String("mimetype"))
            order.prepend(&e);
        else
            order.append(&e);
    }

    const QDateTime now = QDateTime::currentDateTime();
    const quint16 dosTime = quint16((now.time().hour() << 11) | (now.time().minute() << 5)
                                    | (now.time().second() / 2));
    const quint16 dosDate = quint16(((qMax(now.date().year(), 1980) - 1980) << 9)
                                    | (now.date().month() << 5) | now.date().day());

    QByteArray out;
    QByteArray central;
    for (const Entry *e : order) {
        const QByteArray name = e->name.toUtf8();
        const bool stored = e->name == QLatin1String("mimetype") || e->data.isEmpty();
        const QByteArray body = stored ? e->data : deflateRaw(e->data);
        const quint16 method = stored ? 0 : 8;
        const quint16 flags = name == e->name.toLatin1() ? 0 : utf8NameFlag;
        const quint32 crc = crcOf(e->data);
        const quint32 offset = quint32(out.size());

        put32(out, localHeaderSig);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        put32(out, quint32(body.size()));
        put32(out, quint32(e->data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out.append(name);
        out.append(body);

        put32(central, centralHeaderSig);
        put16(central, 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, crc);
        put32(central, quint32(body.size()));
        put32(central, quint32(e->data.size()));
        put16(central, quint16(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(name);
    }
    const quint32 cdOffset = quint32(out.size());
    out.append(central);
    put32(out, endRecordSig);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(order.size()));
    put16(out, quint16(order.size()));
    put32(out, quint32(central.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

bool ZipArchive::save(const QString &path, QString *error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toData()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                         .arg(path, f.errorString());
        return false;
    }
    return true;
}

QByteArray ZipArchive::file(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : mEntries[i].data;
}

void ZipArchive::setFile(const QString &name, const QByteArray &data)
{
    const int i = indexOf(name);
    if (i < 0)
        mEntries.append({name, data});
    else
        mEntries[i].data = data;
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
    for (int i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].name == name)
            return i;
    }
    return -1;
}
