#pragma once

#include "platform/db/Recordset.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLabel;
class QWidget;

/** Binds a data window's controls to the fields of one record set: the window
 *  names each control's field once (letter case does not matter), then
 *  carrega() shows the current row and grava() writes the controls back into
 *  it, typed, before the window's UpdateBatch. Replacing the record set
 *  (setRecordset) keeps the bindings.
 *
 *  What each control shows and stores:
 *  - line boxes, masked boxes included, and plain-text boxes: the text (a
 *    box with a validator: as its fixup() completes it); a
 *    date field as dd/MM/yyyy (or the binding's format), a decimal with a
 *    comma. An empty box stores NULL (a text field that held a text stores
 *    "");
 *  - check boxes: 1 checked, 0 unchecked; NULL shows partly checked (the box
 *    becomes three-state) and stays NULL while the box is left so; any other
 *    number (-1) reads as checked;
 *  - DataCombo and DataList: the bound column of the chosen row; loading one
 *    raises its Change as a user's choice does;
 *  - other combo boxes (value lists): their text;
 *  - labels: the text, written back too (ages, weights the window works out);
 *    a label on a binary BLOB shows the picture and stores it;
 *  NULL stays NULL: an empty date is never written as a placeholder date.
 *  A line box left as the load showed it writes back the value it showed
 *  (no change, so another workstation's change stays), even where the box
 *  shows less than the field holds; an edit a refused save left in the row
 *  goes.
 *
 *  A text longer than its field is refused with a message naming the field;
 *  nothing is cut. So is a number beyond what its field's type holds, or
 *  with more decimal places than it keeps: nothing is wrapped round or
 *  rounded. Errors are answered (false and the text), never shown:
 *  the window shows them. */
class Binder
{
public:
    Binder() = default;
    Binder(const Binder &) = delete;
    Binder &operator=(const Binder &) = delete;

    /** Binds control to field. legenda names the box in messages (when
     *  empty: what the user sees, see nomeDaCaixa); formato is the date format of a box
     *  ("dd/MM/yyyy" when empty, "MMM/yyyy" for month boxes). Binding a
     *  control again replaces its binding. */
    void liga(QWidget *controle, const QString &campo, const QString &legenda = {},
              const QString &formato = {});
    /** Binds every child of janela whose dynamic property "Tag" names marca
     *  (letter case ignored) to the field in its property "DataField". */
    void ligaPorMarca(QWidget *janela, const QString &marca);
    void desliga(QWidget *controle);

    /** The record set the controls show; the bindings stay when it is
     *  replaced. */
    void setRecordset(const RecordsetPtr &rs) { mRs = rs; }
    RecordsetPtr recordset() const { return mRs; }

    /** Shows the current row (empty controls without one). False when a
     *  bound field is missing from the record set. */
    bool carrega(QString *erro = nullptr);
    /** Writes every control into the current row. Everything is checked
     *  first: on any error nothing is written, erro names the field and
     *  controleComErro() the control to focus. */
    bool grava(QString *erro = nullptr);
    QWidget *controleComErro() const { return mControleComErro; }

    /** Sets a picture label to the bytes of an image file (a photo taken):
     *  shown at once, and stored as these very bytes by the next grava(). */
    static bool setImagem(QLabel *label, const QByteArray &bytes);

    /** Whether text fits field (text fields with a defined size); otherwise
     *  false and erro holds the message naming legenda. */
    static bool cabeNoCampo(const Field &field, const QString &text, const QString &legenda,
                            QString *erro);

    /** Whether the person changed a box since the last carrega() showed
     *  it: a line box whose text is no longer the one shown (true for a box
     *  no load showed, or another kind of control). A text rule of the
     *  window applies only to an edited box. */
    static bool editada(const QWidget *controle);

    /** The field bound to controle, as the window named it; empty when none. */
    QString campo(const QWidget *controle) const;

    /** Why the record set's last UpdateBatch (or confereLinhaLida) failed,
     *  as the window tells it: the values stored since they were read named
     *  by their boxes (nomeia's names for fields the window writes without
     *  one), else the set's own text. */
    QString erroDaGravacao() const;
    /** Names a field the window writes without a box, for erroDaGravacao. */
    void nomeia(const QString &campo, const QString &legenda);

    /** What the user calls a bound box, for messages: the caption given to
     *  liga, else the box's accessible name (set by a window where the box
     *  has no caption of its own, e.g. "Registro (ano)"), a check box's own
     *  text, the label whose buddy it is, or the caption placed with it in
     *  its layout (the label above it in a grid, before it in a row, or its
     *  form row's label), else the title of the group that holds it or the
     *  text of the tab it is the page of. Empty when none is found: never
     *  the field's name. */
    static QString nomeDaCaixa(const QWidget *controle);
    /** Whether controle is bound by some Binder (or named for one by
     *  the properties "DataField"), and to which field. */
    static QString campoLigado(const QWidget *controle);

private:
    struct Ligacao
    {
        QPointer<QWidget> controle;
        QString campo;
        QString legenda;
        QString formato;
    };
    /** The name of l's box in messages. */
    static QString legendaDe(const Ligacao &l);
    bool valorDo(const Ligacao &l, const Field &f, QVariant *valor, bool *grava, QString *erro) const;
    void mostra(const Ligacao &l, const Field &f) const;

    RecordsetPtr mRs;
    QList<Ligacao> mLigacoes;
    QHash<QString, QString> mNomes; ///< nomeia's, by field in capitals
    QWidget *mControleComErro = nullptr;
};
