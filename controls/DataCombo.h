#pragma once

#include "controls/RecordsetListModel.h"

#include <QComboBox>
#include <QListView>
#include <QPointer>

class DataSource;

/** What a data-bound box shares: the row source and member it lists, the
 *  list and bound columns, and the bound value the window reads and writes. */
class DataBinding
{
public:
    virtual ~DataBinding() = default;

    /** Names the source and the member; the box asks for the rows at once
     *  and again whenever the source announces the member. */
    void setRowSource(DataSource *source, const QString &member);
    DataSource *RowSource() const { return mSource; }
    QString DataMember() const { return mMember; }
    void setListField(const QString &field) { mModel->setListField(field); reselect(); }
    void setBoundColumn(const QString &field) { mModel->setBoundColumn(field); reselect(); }
    QString ListField() const { return mModel->listField(); }
    /** Lists the value list lista of a SelectList: the text shown is the
     *  text stored (LISTVALUE and BOUNDVALUE). */
    void setListaDeValores(DataSource *source, const QString &lista);
    QString BoundColumn() const { return mModel->boundColumn(); }

    /** The bound value of the chosen row; null when none is chosen. */
    QVariant BoundText() const;
    /** Chooses the row holding value (none when it is not listed). */
    void setBoundText(const QVariant &value);

    /** The chosen row: a clone of the record set standing on the row whose
     *  CODIGO is the bound value (the row the box shows, not where the
     *  record set stands); null when nothing is chosen or it is not listed. */
    RecordsetPtr linhaEscolhida() const;
    /** The column campo of linhaEscolhida(); null without it. */
    QVariant campoDaEscolha(const QString &campo) const;

    /** The record set the box lists (the source's very object). */
    RecordsetPtr Recordset() const { return mModel->recordset(); }
    RecordsetListModel *listModel() const { return mModel; }

    /** Asks the source for the member again, keeping the choice. */
    void ReFill();
    /** Lists only the row whose keyColumn (qualified, "RECEPTOR.CODIGO")
     *  holds the bound value until the user reaches the box, then the whole
     *  member: a box over a table that grows with the data (recipients)
     *  costs a keyed read when a record is shown, not the whole table. */
    void setCargaSobDemanda(const QString &keyColumn);
    /** From the next fill on, lists the rows of firstPart (a statement
     *  giving the member's first rows, in its order) until the user reaches
     *  the end of the list, then the whole member after them: a list that
     *  grows with the data (send dates) costs its first rows when the
     *  window opens. */
    void setPrimeiraParte(const QString &firstPart) { mPrimeiraParte = firstPart; }
    /** Lists the whole member from now on (the user reached the box). */
    void completaLista();
    bool listaCompleta() const { return mChaveSobDemanda.isEmpty() && mPrimeiraParte.isEmpty(); }

    /** Raises the box's Change, as a user's choice does: a window that
     *  follows the choice (a city's state, a cause's group) follows a value
     *  the binding loaded too. */
    virtual void avisaMudanca() = 0;

protected:
    explicit DataBinding(QObject *owner);
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;
    void rowChosen(int row);
    void reselect();

    RecordsetListModel *mModel;
    QPointer<DataSource> mSource;
    QString mMember;
    QVariant mBound;
    QMetaObject::Connection mConnection;
    QObject *mOwner;
    QString mChaveSobDemanda; ///< empty once the whole member is listed
    QString mPrimeiraParte;   ///< empty once the whole member is listed
};

/** Data-bound combo box (dcb…). */
class DataCombo : public QComboBox, public DataBinding
{
    Q_OBJECT
public:
    explicit DataCombo(QWidget *parent = nullptr);

    void avisaMudanca() override { emit Change(); }
    /** Opening the list, a key or the wheel lists the whole member first. */
    void showPopup() override;
    /** Asks the source for the member again and chooses the row showing the
     *  text shown before: back from a quick addition, the record just
     *  written under that text is the one chosen. */
    void releMantendoTexto();
    /** However long its longest entry, the closed box asks for no more room
     *  than LarguraMaxima characters, or caracteres where a window sets
     *  them: a site's long register (a health plan, a doctor's full name)
     *  must not push its window past the screen. The open list still shows
     *  every entry whole. */
    void limitaLargura(int caracteres);
    static constexpr int LarguraMaxima = 24;
    /** Delete or Backspace on the closed box chooses nothing (a value the
     *  window may leave empty: an exam's default). */
    void setEsvaziavel(bool sim) { mEsvaziavel = sim; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /** The user chose another row, or the binding loaded one. */
    void Change();

protected:
    /** A chosen entry the closed box cuts shows whole in its tooltip. */
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    int currentRow() const override { return currentIndex(); }
    void setCurrentRow(int row) override;

private:
    QSize limitada(QSize hint) const;

    int mMaximoCaracteres = LarguraMaxima;
    bool mEsvaziavel = false;
};

/** Data-bound list box (dls…). */
class DataList : public QListView, public DataBinding
{
    Q_OBJECT
public:
    explicit DataList(QWidget *parent = nullptr);

    void avisaMudanca() override { emit Change(); }

signals:
    void Change();

protected:
    int currentRow() const override;
    void setCurrentRow(int row) override;
};
