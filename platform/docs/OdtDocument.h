#pragma once

#include "platform/docs/XmlTree.h"
#include "platform/docs/ZipArchive.h"

#include <QString>
#include <QStringList>

#include <memory>

class DadosForm;
class MergeData;
class QTemporaryFile;

/** An OpenDocument text file opened for filling: its named text form fields
 *  (what a word processor's legacy text form field is saved as) and its
 *  merge fields (database fields named after a data-file column). */
class OdtDocument
{
public:
    /** Reads an .odt file; false with a description when it is not one. */
    bool load(const QString &path, QString *error = nullptr);
    /** Writes the package, its content streamed through a temporary file. */
    bool save(const QString &path, QString *error = nullptr) const;

    /** The names of the text form fields, in document order (repeats kept). */
    QStringList formFieldNames() const;
    /** The shown text of the first form field of that exact name. */
    QString formFieldText(const QString &name) const;
    /** Replaces the shown text of the first form field of that exact name;
     *  false when there is none. */
    bool setFormField(const QString &name, const QString &value);
    /** Fills the form fields from each pair in order. With checkCount, first
     *  fails when the document's form fields are not as many as the pairs. */
    bool fill(const DadosForm &dados, bool checkCount, QString *error = nullptr);

    /** The column names of the merge fields, in document order. */
    QStringList mergeFieldNames() const;
    /** Makes the body one copy per record, each starting on a new page, with
     *  every merge field replaced by its record's value. The copies are
     *  written to a temporary file as they are made, so a run of thousands
     *  of letters holds one in memory at a time; they join the document
     *  when it is saved, and the body held here keeps only its declarations. */
    bool merge(const MergeData &data, QString *error = nullptr);

    /** Drops Basic and script libraries, event bindings and macro links, so
     *  that nothing in the document can run code. */
    void removeMacros();
    /** Whether the package carries macro libraries or script bindings. */
    bool hasMacros() const;

    /** The body as plain text: one line per paragraph. */
    QString plainText() const;

private:
    struct FormField
    {
        QString name;
        XmlNode *start = nullptr;
        XmlNode *separator = nullptr;
        XmlNode *end = nullptr;
    };
    QList<FormField> formFields() const;
    XmlNode *body() const;

    ZipArchive mPackage;
    XmlTree mContent;
    XmlTree mStyles;
    /** The merged copies, written out in order, that follow the body's own
     *  children; null until a merge. */
    std::shared_ptr<QTemporaryFile> mCopies;
};
