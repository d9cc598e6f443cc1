/*
 * Builds minimal OpenDocument text files from strings of XML and puts shell scripts in place of
 * the print commands. The builders return fragments: fields go inside paragraph(), paragraphs are
 * joined into the body given to write(), and a style from pageBreakStyle() goes into its automatic
 * styles. For printing, installFakeSpooler() comes first, as it creates the directory;
 * setPendingPolls() then prepares a job, and lines() reads back what the scripts recorded. A file
 * that cannot be written ends the test run through qFatal.
 */
#include "OdtTemplates.h"

#include "platform/docs/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace OdtTemplates {

namespace {

// Begins with a space because write() appends it straight to the root element's name, in both
// content.xml and styles.xml. A prefix used in a fragment has to be declared here, unless the
// fragment declares it itself, or the XML is not well formed for a namespace-aware parser.
const char *namespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:xlink="http://www.w3.org/1999/xlink")"
    R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
    R"( xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0")"
    R"( xmlns:field="urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0")"
    R"( office:version="1.3")";

void writeFile(const QString &path, const QByteArray &data, bool executable = false)
{
    QFile f(path);
    // A short write counts as a failure too, so no test goes on with half a script.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

// Only name is escaped: shown goes in as markup, so plain text holding & or < must be escaped by
// the caller. Both values go through one arg() call, so a %2 inside name is not replaced.
QString formField(const QString &name, const QString &shown)
{
    return QStringLiteral(R"(<field:fieldmark-start text:name="%1" )"
                          R"(field:type="vnd.oasis.opendocument.field.FORMTEXT"/>)"
                          R"(<field:fieldmark-separator/>%2<field:fieldmark-end/>)")
        .arg(name.toHtmlEscaped(), shown);
}

// One escaped value fills both places: for NOME, the column attribute is NOME and the text shown
// is «NOME».
QString mergeField(const QString &column)
{
    return QStringLiteral(R"(<text:database-display text:table-name="" text:table-type="table" )"
                          R"(text:column-name="%1">«%1»</text:database-display>)")
        .arg(column.toHtmlEscaped());
}

// inner is XML taken as it stands, which is what lets fields nest in it; plain text must come
// already escaped.
QString paragraph(const QString &inner, const QString &style)
{
    return QStringLiteral(R"(<text:p text:style-name="%1">%2</text:p>)").arg(style, inner);
}

QString pageBreakStyle(const QString &name)
{
    return QStringLiteral(R"(<style:style style:name="%1" style:family="paragraph" )"
                          R"(style:parent-style-name="Standard"><style:paragraph-properties )"
                          R"(fo:break-before="page"/></style:style>)")
        .arg(name);
}

void write(const QString &path, const QString &bodyXml, const QString &automaticStyles,
           const QMap<QString, QByteArray> &extraFiles, const QString &officeScripts)
{
    const QString ns = QString::fromLatin1(namespaces);
    // OpenDocument fixes the order of these children: scripts, then automatic styles, then the
    // body. That is why officeScripts, a whole element or nothing, goes in first.
    const QString content =
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)")
        + QStringLiteral("<office:document-content") + ns + u'>' + officeScripts
        + QStringLiteral("<office:automatic-styles>") + automaticStyles
        + QStringLiteral("</office:automatic-styles><office:body><office:text>"
                         "<text:sequence-decls><text:sequence-decl text:display-outline-level=\"0\" "
                         "text:name=\"Table\"/></text:sequence-decls>")
        + bodyXml + QStringLiteral("</office:text></office:body></office:document-content>");
    const QString styles =
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)")
        + QStringLiteral("<office:document-styles") + ns
        + QStringLiteral(R"(><office:styles><style:style style:name="Standard" style:family="paragraph" )"
                         R"(style:class="text"/></office:styles><office:automatic-styles>)"
                         R"(<style:page-layout style:name="pm1"><style:page-layout-properties )"
                         R"(fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" )"
                         R"(fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>)"
                         R"(</style:page-layout></office:automatic-styles><office:master-styles>)"
                         R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"/>)"
                         R"(</office:master-styles></office:document-styles>)");
    QString manifest = QStringLiteral(
        R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest )"
        R"(xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)"
        R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)");
    // Keys go into the attribute unescaped, so they must be plain package paths. The same keys
    // name the zip entries below, which keeps manifest and package in step.
    for (auto it = extraFiles.begin(); it != extraFiles.end(); ++it)
        manifest += QStringLiteral(R"(<manifest:file-entry manifest:full-path="%1" manifest:media-type="text/xml"/>)")
                        .arg(it.key());
    manifest += QStringLiteral("</manifest:manifest>");

    ZipArchive zip;
    // The format wants mimetype as the package's first entry, so it is set before the others.
    zip.setFile(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    zip.setFile(QStringLiteral("content.xml"), content.toUtf8());
    zip.setFile(QStringLiteral("styles.xml"), styles.toUtf8());
    for (auto it = extraFiles.begin(); it != extraFiles.end(); ++it)
        zip.setFile(it.key(), it.value());
    zip.setFile(QStringLiteral("META-INF/manifest.xml"), manifest.toUtf8());
    QString error;
    if (!zip.save(path, &error))
        qFatal("%s", qPrintable(error));
}

void installFakeSpooler(const QString &dir)
{
    const QString bin = dir + QStringLiteral("/bin");
    QDir().mkpath(bin);
    // The arguments are recorded before the refusal, so a refused job leaves lp.args but no
    // printed.pdf. The refusal needs -d Recusa as the first two arguments, and the file to print
    // must be the last one.
    writeFile(bin + QStringLiteral("/lp"),
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > \"$ZELBO_FAKE_SPOOL/lp.args\"\n"
              // A printer named Recusa refuses every job, as CUPS does one it lacks.
              "[ \"$1 $2\" = '-d Recusa' ] && { echo 'lp: The printer or class does not exist.' >&2; exit 1; }\n"
              "for a; do last=$a; done\n"
              "cp \"$last\" \"$ZELBO_FAKE_SPOOL/printed.pdf\"\n"
              "echo 'request id is Fila-42 (1 file(s))'\n",
              true);
    // Each call that lists Fila-42 lowers the count: with pending at 2, two calls show it and the
    // third shows only Fila-7. That other job is listed every time, so a caller has to look for
    // its own id, not for an empty queue.
    writeFile(bin + QStringLiteral("/lpstat"),
              "#!/bin/sh\n"
              "n=0\n"
              "[ -f \"$ZELBO_FAKE_SPOOL/pending\" ] && read n < \"$ZELBO_FAKE_SPOOL/pending\"\n"
              "if [ \"$n\" -gt 0 ]; then\n"
              "  echo 'Fila-42                 zelbo          1024   dom 13 dez 2026 08:00:00'\n"
              "  echo $((n - 1)) > \"$ZELBO_FAKE_SPOOL/pending\"\n"
              "fi\n"
              "echo 'Fila-7                  outro          2048   dom 13 dez 2026 07:00:00'\n",
              true);
    writeFile(bin + QStringLiteral("/cancel"),
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ZELBO_FAKE_SPOOL/cancel.args\"\n", true);
    qputenv("ZELBO_FAKE_SPOOL", dir.toLocal8Bit());
    const QByteArray path = qgetenv("PATH");
    // A second call with the same dir finds its bin already in front and does not add it again.
    if (!path.startsWith(bin.toLocal8Bit() + ':'))
        qputenv("PATH", bin.toLocal8Bit() + ':' + path);
}

// Also clears what an earlier job recorded, so a file found afterwards comes from the job under
// test. The directory must already exist.
void setPendingPolls(const QString &dir, int polls)
{
    writeFile(dir + QStringLiteral("/pending"), QByteArray::number(polls) + '\n');
    for (const char *name : {"lp.args", "printed.pdf", "cancel.args"})
        QFile::remove(dir + u'/' + QLatin1String(name));
}

QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Drops only the final line end: "a\nb\n" gives two lines, not three. An existing but empty
    // file gives one empty line, unlike a file that cannot be opened.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace OdtTemplates
