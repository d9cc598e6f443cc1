/*
 * Reads and writes single INI keys through IniFile, filling in a section or file the caller omits
 * from the previous call. Reading and writing keep separate static places, so a read never
 * redirects a later write.
 */
#include "session/SCInitial.h"

#include "platform/IniFile.h"

namespace {

struct Remembered
{
    QString section;
    QString file;
};

Remembered &readPlace()
{
    static Remembered r;
    return r;
}

Remembered &writePlace()
{
    static Remembered r;
    return r;
}

void remember(Remembered &place, const QString &section, const QString &file)
{
    // Section and file are replaced independently: giving a new file alone keeps the old section.
    if (!section.isEmpty())
        place.section = section;
    if (!file.isEmpty())
        place.file = file;
}

// The broken bar stands for "no such key", so a key holding just that
// character reads as empty too.
const QString kMissing = QStringLiteral("\u00A6");

} // namespace

namespace SCInitial {

QString LeIni(const QString &key, const QString &section, const QString &file)
{
    Remembered &place = readPlace();
    remember(place, section, file);
    if (key.isEmpty())
        return IniFile::keys(place.file, place.section).join(QChar(0));
    const QString value = IniFile::value(place.file, place.section, key, kMissing);
    return value == kMissing ? QString() : value;
}

bool GravaIni(const QString &value, const QString &key, const QString &section,
              const QString &file)
{
    Remembered &place = writePlace();
    // Done before the key is checked, so even a call refused for a blank key changes the place
    // later writes use.
    remember(place, section, file);
    if (key.trimmed().isEmpty())
        return false;
    if (value.isEmpty())
        return IniFile::removeKey(place.file, place.section, key);
    return IniFile::setValue(place.file, place.section, key, value);
}

} // namespace SCInitial
