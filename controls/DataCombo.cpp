/*
 * Binds a combo box and a list box to a member of a data source. The bound value is kept apart
 * from the selected row, so it survives refills and times when its row is not listed; every fill
 * ends by selecting the row that holds it. A list may begin with one row or a first part and is
 * completed when the user or a new value needs more. Selections made by code are silent, while the
 * user's choices update the bound value first and then raise Change.
 */
#include "DataCombo.h"

#include "controls/DataSource.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyle>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QToolTip>

#include <algorithm>
#include <utility>

// The owner is the context of the source connection, so it must already be a constructed QObject:
// the box classes name their widget base before DataBinding.
DataBinding::DataBinding(QObject *owner) : mModel(new RecordsetListModel(owner)), mOwner(owner) {}

void DataBinding::setRowSource(DataSource *source, const QString &member)
{
    // Without this a box moved to another source would still refill on the old one's
    // announcements.
    QObject::disconnect(mConnection);
    mSource = source;
    mMember = member;
    if (source) {
        mConnection = QObject::connect(source, &DataSource::dataMemberChanged, mOwner,
                                       [this](const QString &changed) {
            if (changed.compare(mMember, Qt::CaseInsensitive) == 0)
                ReFill();
        });
    }
    ReFill();
}

void DataBinding::setListaDeValores(DataSource *source, const QString &lista)
{
    setRowSource(source, lista);
    setListField(QStringLiteral("LISTVALUE"));
    setBoundColumn(QStringLiteral("BOUNDVALUE"));
}

void DataBinding::ReFill()
{
    RecordsetPtr rs;
    std::function<void()> mais;
    if (mSource && !mMember.isEmpty()) {
        // The keyed single row takes precedence when a first part is set too. mBound must already
        // hold the wanted value, since it picks the row read.
        if (!mChaveSobDemanda.isEmpty()) {
            rs = mSource->SolicitaLinha(mMember, mChaveSobDemanda, mBound);
        } else if (!mPrimeiraParte.isEmpty()) {
            rs = mSource->SolicitaDataMember(mPrimeiraParte);
            mais = [this] { completaLista(); };
        } else {
            rs = mSource->SolicitaDataMember(mMember);
        }
    }
    mModel->setRecordset(rs, std::move(mais));
    reselect();
}

void DataBinding::setCargaSobDemanda(const QString &keyColumn)
{
    mChaveSobDemanda = keyColumn;
    ReFill();
}

void DataBinding::completaLista()
{
    if (listaCompleta())
        return;
    // Worked out before the modes are cleared, as it depends on them. Only a list showing its
    // first part can be continued in place; a keyed single row is replaced by a full refill.
    const bool continua = mChaveSobDemanda.isEmpty() && mSource && !mMember.isEmpty();
    // Clearing both modes before fetching makes listaCompleta() true, so ReFill takes the whole
    // member and later calls from keys, wheel or popup return at once.
    mChaveSobDemanda.clear();
    mPrimeiraParte.clear();
    if (!continua) {
        ReFill();
        return;
    }
    mModel->continua(mSource->SolicitaDataMember(mMember));
    reselect();
}

QVariant DataBinding::BoundText() const
{
    const int row = currentRow();
    // With no row selected the stored value is returned, so a value that the list lacks is not
    // lost when the window reads it back.
    return row >= 0 ? mModel->boundAt(row) : mBound;
}

RecordsetPtr DataBinding::linhaEscolhida() const
{
    const RecordsetPtr rs = Recordset();
    const QVariant codigo = BoundText();
    if (!rs || codigo.isNull())
        return {};
    // A clone: the window's record set keeps its place.
    const RecordsetPtr c = rs->Clone();
    if (!c->findFirst(QStringLiteral("CODIGO"), codigo))
        return {};
    return c;
}

QVariant DataBinding::campoDaEscolha(const QString &campo) const
{
    const RecordsetPtr c = linhaEscolhida();
    return c ? c->value(campo) : QVariant();
}

void DataBinding::setBoundText(const QVariant &value)
{
    // Stored first because ReFill and reselect both read it. No Change is raised; avisaMudanca
    // does that where a window needs it.
    mBound = value;
    // Until the whole member is listed, a value not listed is read alone,
    // or with the rest of the list after the first part.
    if (listaCompleta() || mModel->rowOfBound(value) >= 0)
        reselect();
    else if (mChaveSobDemanda.isEmpty())
        completaLista();
    else
        ReFill();
}

void DataBinding::rowChosen(int row)
{
    mBound = row >= 0 ? mModel->boundAt(row) : QVariant();
}

void DataBinding::reselect()
{
    // When the value is not listed no row is selected, but mBound keeps it for the next fill.
    setCurrentRow(mModel->rowOfBound(mBound));
}

DataCombo::DataCombo(QWidget *parent) : QComboBox(parent), DataBinding(this)
{
    setModel(mModel);
    setEditable(false);
    // Qt emits activated only for the user's choices, so selections made by code do not raise
    // Change.
    connect(this, &QComboBox::activated, this, [this](int row) {
        rowChosen(row);
        emit Change();
    });
}

void DataCombo::showPopup()
{
    completaLista();
    QComboBox::showPopup();
}

void DataCombo::limitaLargura(int caracteres)
{
    mMaximoCaracteres = caracteres;
    updateGeometry();
}

QSize DataCombo::limitada(QSize hint) const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QFontMetrics fm = fontMetrics();
    const QSize texto(fm.horizontalAdvance(QLatin1Char('x')) * mMaximoCaracteres, fm.height());
    // The style adds frame and arrow to the width of the text, so the limit holds for the text
    // itself. A narrower hint stays as it is.
    const int maxima = style()->sizeFromContents(QStyle::CT_ComboBox, &opt, texto, this).width();
    hint.setWidth(std::min(hint.width(), maxima));
    return hint;
}

bool DataCombo::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        const QString texto = currentText();
        if (!texto.isEmpty() && fontMetrics().horizontalAdvance(texto) > campo.width()) {
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), texto, this);
            return true;
        }
    }
    return QComboBox::event(e);
}

QSize DataCombo::sizeHint() const
{
    return limitada(QComboBox::sizeHint());
}

QSize DataCombo::minimumSizeHint() const
{
    return limitada(QComboBox::minimumSizeHint());
}

void DataCombo::releMantendoTexto()
{
    // Taken before the refill, which may change the rows. If no row shows this text any more, the
    // row that ReFill selected by bound value stays.
    const QString texto = currentText();
    ReFill();
    const int i = findText(texto);
    if (i >= 0)
        setCurrentIndex(i);
}

void DataCombo::keyPressEvent(QKeyEvent *e)
{
    if (mEsvaziavel && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)
        && e->modifiers() == Qt::NoModifier) {
        setCurrentRow(-1);
        // Deselecting alone would not empty the box: BoundText falls back on mBound when no row is
        // selected, so that must become null too.
        rowChosen(-1);
        emit Change();
        e->accept();
        return;
    }
    // Arrow keys and typed letters move among the listed rows, so the list has to be whole before
    // Qt handles the key.
    completaLista();
    QComboBox::keyPressEvent(e);
}

void DataCombo::wheelEvent(QWheelEvent *e)
{
    completaLista();
    QComboBox::wheelEvent(e);
}

void DataCombo::setCurrentRow(int row)
{
    const QSignalBlocker block(this);
    setCurrentIndex(row);
}

DataList::DataList(QWidget *parent) : QListView(parent), DataBinding(this)
{
    setModel(mModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel, which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
        // setCurrentRow blocks the view's signals, not those of the selection model, so this still
        // runs. Without the test, loading an unlisted value would deselect the old row and set
        // mBound to null.
        if (signalsBlocked())
            return;
        rowChosen(current.isValid() ? current.row() : -1);
        emit Change();
    });
}

int DataList::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataList::setCurrentRow(int row)
{
    const QSignalBlocker block(this);
    if (row < 0) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex i = mModel->index(row);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
}
