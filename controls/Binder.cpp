#include "controls/Binder.h"
#include "controls/NuloDesmarcado.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/GuardaDoLido.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QValidator>

#include <climits>

namespace {

using namespace FieldTypes;

const QString kFormatoData = QStringLiteral("dd/MM/yyyy");
// Keeps the picture's own bytes with the label, so that an unchanged picture
// is written back as it was read (no new encoding).
const char *const kBytesImagem = "zelboBytesImagem";
const char *const kChaveImagem = "zelboChaveImagem";
/** The text a box was given by the last load, and the value it showed (in a
 *  one-item list, so that a NULL is kept too). */
const char *const kTextoMostrado = "zelboTextoMostrado";
const char *const kValorMostrado = "zelboValorMostrado";
// Kept on the control by liga(): the field, and the caption the window gave.
const char *const kCampoLigado = "zelboCampoLigado";
const char *const kLegendaDada = "zelboLegenda";

bool ehTexto(int t) { return t == adChar || t == adVarChar || t == adLongVarChar; }
bool ehData(int t) { return t == adDBDate || t == adDBTimeStamp; }
bool ehInteiro(int t) { return t == adSmallInt || t == adInteger || t == adBigInt; }
bool ehDecimal(int t)
{
    return t == adSingle || t == adDouble || t == adCurrency || t == adDecimal || t == adNumeric;
}
bool ehBinario(int t) { return t == adLongVarBinary || t == adBinary; }

QLocale localeBr() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

QString formatoDe(const QString &formato) { return formato.isEmpty() ? kFormatoData : formato; }

const QString kFormatoMes = QStringLiteral("MMM/yyyy");

// "mar/2024": the month's short name without the locale's period.
QString abreviaMes(int mes)
{
    return localeBr().monthName(mes, QLocale::ShortFormat).remove(QLatin1Char('.')).toLower();
}

QDate leMes(const QString &texto)
{
    const QString mes = texto.section(QLatin1Char('/'), 0, 0).trimmed().remove(QLatin1Char('.')).toLower();
    bool ok = false;
    const int ano = texto.section(QLatin1Char('/'), 1).trimmed().toInt(&ok);
    for (int m = 1; ok && m <= 12; ++m)
        if (mes == abreviaMes(m))
            return QDate(ano, m, 1);
    return {};
}

QDate leData(const QString &texto, const QString &formato)
{
    const QString f = formatoDe(formato);
    if (f == kFormatoMes)
        return leMes(texto);
    QDate d = localeBr().toDate(texto, f);
    if (!d.isValid() && f == kFormatoData)
        d = QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
    return d;
}

QString textoData(const QVariant &v, const QString &formato)
{
    const QString f = formatoDe(formato);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A stored time shows with the date, so that it is seen and kept.
        if (f == kFormatoData && dt.time() != QTime(0, 0))
            return dt.toString(f + QStringLiteral(" HH:mm:ss"));
        return textoData(QVariant(dt.date()), f);
    }
    const QDate d = v.toDate();
    if (f == kFormatoMes)
        return abreviaMes(d.month()) + QLatin1Char('/') + QString::number(d.year());
    return localeBr().toString(d, f);
}

QString textoDecimal(const QVariant &v, int escala)
{
    QString s = escala > 0 ? QString::number(v.toDouble(), 'f', qMin(escala, 15))
                           : QString::number(v.toDouble(), 'g', 15);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

/** The text a value shows in a box. */
QString textoDe(const Field &f, const QVariant &v, const QString &formato)
{
    if (v.isNull() || !v.isValid())
        return QString();
    const int t = f.Type();
    if (ehData(t))
        return textoData(v, formato);
    if (ehDecimal(t))
        return textoDecimal(v, f.NumericScale());
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString textoDoControle(QWidget *w, bool *vazio)
{
    QString texto;
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
        texto = le->text();
        *vazio = CaixaMascarada::vazia(le);
        // A box with a validator stores its text as the box completes it
        // when left: a save with the focus still in it stores the same.
        if (le->validator() && !le->hasAcceptableInput())
            le->validator()->fixup(texto);
        return texto;
    }
    if (auto *pe = qobject_cast<QPlainTextEdit *>(w))
        texto = pe->toPlainText();
    else if (auto *te = qobject_cast<QTextEdit *>(w))
        texto = te->toPlainText();
    else if (auto *lb = qobject_cast<QLabel *>(w))
        texto = lb->text();
    *vazio = texto.trimmed().isEmpty();
    return texto;
}

void mostraTexto(QWidget *w, const QString &texto)
{
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
        le->setText(texto);
        le->setProperty(kTextoMostrado, texto);
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(w))
        pe->setPlainText(texto);
    else if (auto *te = qobject_cast<QTextEdit *>(w))
        te->setPlainText(texto);
    else if (auto *lb = qobject_cast<QLabel *>(w))
        lb->setText(texto);
}

bool foraDoIntervalo(const QString &legenda, const QString &valor, const QString &minimo, const QString &maximo,
                     QString *erro)
{
    *erro = QStringLiteral("O valor informado em %1 está fora do intervalo que o campo aceita (de %2 a %3): %4")
                .arg(legenda, minimo, maximo, valor);
    return false;
}

/** The typed value of a box's text for field f; false with erro when the
 *  text is not one, or one the field cannot hold. */
bool valorDoTexto(const Field &f, const QString &texto, bool vazio, const QString &legenda,
                  const QString &formato, QVariant *valor, bool *grava, QString *erro)
{
    const int t = f.Type();
    const QVariant atual = f.Value();
    const QString limpo = texto.trimmed();
    if (ehTexto(t)) {
        if (vazio) {
            // A stored text emptied stays a text, an empty one: a null text
            // would be NULL, no answer at all.
            *valor = atual.isNull() ? QVariant() : QVariant(QStringLiteral(""));
            return true;
        }
        if (!Binder::cabeNoCampo(f, texto, legenda, erro))
            return false;
        *valor = texto;
        return true;
    }
    if (vazio) {
        *valor = QVariant();
        return true;
    }
    if (ehData(t)) {
        QDate d = leData(limpo, formato);
        QDateTime dt;
        if (!d.isValid() && t == adDBTimeStamp) {
            for (const char *f2 : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
                dt = QDateTime::fromString(limpo, QString::fromLatin1(f2));
                if (dt.isValid())
                    break;
            }
        }
        if (!d.isValid() && !dt.isValid()) {
            *erro = QStringLiteral("A data informada em %1 não é válida: %2").arg(legenda, limpo);
            return false;
        }
        if (t == adDBDate) {
            *valor = d;
            return true;
        }
        if (dt.isValid()) {
            *valor = dt;
            return true;
        }
        // The box shows the date only: the same date keeps the stored time.
        if (!atual.isNull() && atual.toDateTime().date() == d) {
            *grava = false;
            return true;
        }
        *valor = QDateTime(d, QTime(0, 0));
        return true;
    }
    if (ehInteiro(t) || ehDecimal(t) || t == adBoolean) {
        // What fits, as every save checks it (a decimal comma read too):
        // nothing wrapped round, no place rounded away.
        CabeNaColuna::Recusa porque;
        if (f.ajusta(limpo, valor, &porque))
            return true;
        auto virgula = [](QString n) { return n.replace(QLatin1Char('.'), QLatin1Char(',')); };
        switch (porque.motivo) {
        case CabeNaColuna::Recusa::ForaDoIntervalo:
            return foraDoIntervalo(legenda, limpo, virgula(porque.minimo), virgula(porque.maximo), erro);
        case CabeNaColuna::Recusa::CasasDemais:
            *erro = QStringLiteral("O valor informado em %1 tem mais de %2 casas decimais: %3")
                        .arg(legenda)
                        .arg(porque.casas)
                        .arg(limpo);
            return false;
        case CabeNaColuna::Recusa::NaoELogico:
            *erro = QStringLiteral("O valor informado em %1 não é sim nem não: %2").arg(legenda, limpo);
            return false;
        case CabeNaColuna::Recusa::Ambiguo:
            *erro = QStringLiteral("O valor informado em %1, \"%2\", pode ser lido de dois modos, %3 ou %4: digite-o "
                                   "sem o zero à esquerda.")
                        .arg(legenda, limpo, porque.milhar, porque.decimal);
            return false;
        default:
            *erro = ehInteiro(t) || porque.motivo == CabeNaColuna::Recusa::NaoEInteiro
                ? QStringLiteral("O valor informado em %1 não é um número inteiro: %2").arg(legenda, limpo)
                : QStringLiteral("O valor informado em %1 não é um número: %2").arg(legenda, limpo);
            return false;
        }
    }
    *valor = texto;
    return true;
}

/** A label's text as a name: without the mnemonic's "&" and a closing ":". */
QString comoNome(const QString &rotulo)
{
    QString t = rotulo;
    t.replace(QLatin1String("&&"), QString(QChar(0x1))).remove(QLatin1Char('&')).replace(QChar(0x1), QLatin1Char('&'));
    t = t.simplified();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

/** The caption a label is, if it is one: a label that shows data (bound to a
 *  field) names nothing. */
QString legendaDoRotulo(const QWidget *w)
{
    const auto *rotulo = qobject_cast<const QLabel *>(w);
    if (!rotulo || !Binder::campoLigado(rotulo).isEmpty())
        return {};
    return comoNome(rotulo->text());
}

QString legendaDoItem(const QLayoutItem *item)
{
    return item && item->widget() ? legendaDoRotulo(item->widget()) : QString();
}

/** The layout under raiz that holds alvo (a widget or a layout) as an item. */
QLayout *layoutQueTem(QLayout *raiz, const QObject *alvo, int *indice)
{
    if (!raiz)
        return nullptr;
    for (int i = 0; i < raiz->count(); ++i) {
        QLayoutItem *item = raiz->itemAt(i);
        if (item->widget() == alvo || item->layout() == alvo) {
            *indice = i;
            return raiz;
        }
        if (QLayout *achado = layoutQueTem(item->layout(), alvo, indice))
            return achado;
    }
    return nullptr;
}

/** The caption placed with the item indice of layout: above it in a grid,
 *  before it in a row, its form row's label; else the caption of the
 *  layout that holds this one. */
QString legendaNoLayout(QLayout *layout, int indice)
{
    for (int volta = 0; layout && volta < 8; ++volta) {
        if (auto *grade = qobject_cast<QGridLayout *>(layout)) {
            int linha = 0, coluna = 0, linhas = 0, colunas = 0;
            grade->getItemPosition(indice, &linha, &coluna, &linhas, &colunas);
            if (linha > 0) {
                const QString acima = legendaDoItem(grade->itemAtPosition(linha - 1, coluna));
                if (!acima.isEmpty())
                    return acima;
            }
            if (coluna > 0) {
                const QString antes = legendaDoItem(grade->itemAtPosition(linha, coluna - 1));
                if (!antes.isEmpty())
                    return antes;
            }
        } else if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            int linha = 0;
            QFormLayout::ItemRole papel {};
            form->getItemPosition(indice, &linha, &papel);
            if (papel == QFormLayout::FieldRole) {
                const QString rotulo = legendaDoItem(form->itemAt(linha, QFormLayout::LabelRole));
                if (!rotulo.isEmpty())
                    return rotulo;
            }
        } else if (qobject_cast<QBoxLayout *>(layout)) {
            for (int i = indice - 1; i >= 0; --i) {
                QLayoutItem *item = layout->itemAt(i);
                if (item->spacerItem())
                    continue;
                const QString antes = legendaDoItem(item);
                if (!antes.isEmpty())
                    return antes;
                break;
            }
        }
        // Up one level: the layout holding this one, or, for the layout of a
        // plain holder (a box with its button), the layout holding the holder.
        QWidget *dono = layout->parentWidget();
        if (!dono)
            break;
        if (dono->layout() != layout) {
            layout = layoutQueTem(dono->layout(), layout, &indice);
            continue;
        }
        // A framed group names what it holds (its lone box, or the box its
        // other boxes describe).
        if (const auto *grupo = qobject_cast<const QGroupBox *>(dono))
            return comoNome(grupo->title());
        if (dono->metaObject() != &QWidget::staticMetaObject || !dono->parentWidget())
            break;
        layout = layoutQueTem(dono->parentWidget()->layout(), dono, &indice);
    }
    return {};
}

} // namespace

QString Binder::campoLigado(const QWidget *controle)
{
    if (!controle)
        return {};
    const QString campo = controle->property(kCampoLigado).toString();
    return campo.isEmpty() ? controle->property("DataField").toString() : campo;
}

QString Binder::nomeDaCaixa(const QWidget *controle)
{
    if (!controle)
        return {};
    QString nome = controle->property(kLegendaDada).toString();
    if (nome.isEmpty())
        nome = comoNome(controle->accessibleName());
    if (nome.isEmpty())
        if (const auto *botao = qobject_cast<const QAbstractButton *>(controle))
            nome = comoNome(botao->text());
    if (!nome.isEmpty())
        return nome;
    const QWidget *janela = controle->window();
    for (const QLabel *rotulo : janela->findChildren<QLabel *>())
        if (rotulo->buddy() == controle && !(nome = legendaDoRotulo(rotulo)).isEmpty())
            return nome;
    int indice = -1;
    QWidget *pai = controle->parentWidget();
    // A box that is a tab's page: the tab's text.
    if (auto *abas = pai ? qobject_cast<const QTabWidget *>(pai->parentWidget()) : nullptr)
        if (const int aba = abas->indexOf(const_cast<QWidget *>(controle)); aba >= 0)
            return comoNome(abas->tabText(aba));
    if (QLayout *layout = pai ? layoutQueTem(pai->layout(), controle, &indice) : nullptr)
        return legendaNoLayout(layout, indice);
    return {};
}

QString Binder::legendaDe(const Ligacao &l)
{
    if (!l.legenda.isEmpty())
        return l.legenda;
    const QString nome = nomeDaCaixa(l.controle);
    // The error's box gets the cursor: a box nobody named is pointed at so.
    return nome.isEmpty() ? QStringLiteral("um dos campos") : nome;
}

bool Binder::cabeNoCampo(const Field &field, const QString &text, const QString &legenda, QString *erro)
{
    const int tamanho = field.DefinedSize();
    if (!ehTexto(field.Type()) || tamanho <= 0 || tamanho == INT_MAX)
        return true;
    // Counted in characters, as the column counts them.
    CabeNaColuna::Coluna coluna;
    coluna.guarda = CabeNaColuna::Guarda::Texto;
    coluna.caracteres = tamanho;
    QString cabe;
    CabeNaColuna::Recusa porque;
    if (CabeNaColuna::texto(text, coluna, &cabe, &porque))
        return true;
    if (erro)
        *erro = QStringLiteral("O texto informado em %1 tem %2 caracteres; o campo aceita no máximo %3. "
                               "Nada foi gravado: encurte o texto.")
                    .arg(legenda.isEmpty() ? field.Name() : legenda)
                    .arg(porque.caracteres)
                    .arg(tamanho);
    return false;
}

void Binder::liga(QWidget *controle, const QString &campo, const QString &legenda, const QString &formato)
{
    if (!controle)
        return;
    desliga(controle);
    mLigacoes.append({controle, campo, legenda, formato});
    controle->setProperty(kCampoLigado, campo);
    controle->setProperty(kLegendaDada, legenda.isEmpty() ? QVariant() : QVariant(legenda));
}

void Binder::ligaPorMarca(QWidget *janela, const QString &marca)
{
    const QList<QWidget *> filhos = janela->findChildren<QWidget *>();
    for (QWidget *w : filhos) {
        const QString tag = w->property("Tag").toString();
        const QString campo = w->property("DataField").toString();
        if (!campo.isEmpty() && tag.compare(marca, Qt::CaseInsensitive) == 0)
            liga(w, campo);
    }
}

void Binder::desliga(QWidget *controle)
{
    if (controle) {
        controle->setProperty(kCampoLigado, QVariant());
        controle->setProperty(kLegendaDada, QVariant());
    }
    mLigacoes.removeIf([controle](const Ligacao &l) { return l.controle == controle || !l.controle; });
}

bool Binder::editada(const QWidget *controle)
{
    const auto *caixa = qobject_cast<const QLineEdit *>(controle);
    if (!caixa)
        return true;
    const QVariant mostrado = caixa->property(kTextoMostrado);
    return !mostrado.isValid() || mostrado.toString() != caixa->text();
}

QString Binder::campo(const QWidget *controle) const
{
    for (const Ligacao &l : mLigacoes)
        if (l.controle == controle)
            return l.campo;
    return {};
}

bool Binder::setImagem(QLabel *label, const QByteArray &bytes)
{
    QPixmap imagem;
    if (!bytes.isEmpty() && !imagem.loadFromData(bytes))
        return false;
    label->setPixmap(imagem);
    label->setProperty(kBytesImagem, bytes);
    label->setProperty(kChaveImagem, imagem.cacheKey());
    return true;
}

void Binder::mostra(const Ligacao &l, const Field &f) const
{
    QWidget *w = l.controle;
    const QVariant v = f.isValid() ? f.Value() : QVariant();
    const bool nulo = v.isNull() || !v.isValid();

    if (auto *ligada = dynamic_cast<DataBinding *>(w)) {
        ligada->setBoundText(nulo ? QVariant() : v);
        ligada->avisaMudanca();
        return;
    }
    if (auto *caixa = qobject_cast<QCheckBox *>(w)) {
        const QSignalBlocker bloqueio(caixa);
        const bool indefinido = nulo && !caixa->property(::NuloDesmarcado).toBool();
        caixa->setTristate(indefinido);
        if (indefinido)
            caixa->setCheckState(Qt::PartiallyChecked);
        else
            caixa->setCheckState(v.toDouble() != 0 ? Qt::Checked : Qt::Unchecked);
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (nulo) {
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(QString());
            return;
        }
        const QString texto = v.toString();
        int i = combo->findText(texto);
        // A stored text the list no longer offers is shown, not lost.
        if (i < 0 && !combo->isEditable()) {
            combo->addItem(texto);
            i = combo->count() - 1;
        }
        if (i >= 0)
            combo->setCurrentIndex(i);
        else
            combo->setEditText(texto);
        return;
    }
    auto *label = qobject_cast<QLabel *>(w);
    if (label && f.isValid() && ehBinario(f.Type())) {
        if (!setImagem(label, nulo ? QByteArray() : f.toBytes()))
            setImagem(label, QByteArray());
        return;
    }
    mostraTexto(w, f.isValid() ? textoDe(f, v, l.formato) : QString());
    if (qobject_cast<QLineEdit *>(w))
        w->setProperty(kValorMostrado, f.isValid() ? QVariant(QVariantList{v}) : QVariant());
}

bool Binder::carrega(QString *erro)
{
    QStringList erros;
    const bool temLinha = mRs && !mRs->Eof() && !mRs->Bof();
    for (const Ligacao &l : std::as_const(mLigacoes)) {
        if (!l.controle)
            continue;
        Field f = mRs ? mRs->Fields(l.campo) : Field(nullptr, -1);
        if (mRs && !f.isValid())
            erros << QStringLiteral("O campo %1 não existe no registro.").arg(l.campo);
        mostra(l, temLinha ? f : Field(nullptr, -1));
    }
    if (erro)
        *erro = erros.join(QLatin1Char('\n'));
    return erros.isEmpty();
}

bool Binder::valorDo(const Ligacao &l, const Field &f, QVariant *valor, bool *grava, QString *erro) const
{
    QWidget *w = l.controle;
    const QVariant atual = f.Value();
    *grava = true;

    if (auto *ligada = dynamic_cast<DataBinding *>(w)) {
        *valor = ligada->BoundText();
        return true;
    }
    if (auto *caixa = qobject_cast<QCheckBox *>(w)) {
        switch (caixa->checkState()) {
        case Qt::PartiallyChecked:
            *valor = QVariant();
            break;
        case Qt::Checked:
            // Any stored non-zero (-1 too) already reads as checked.
            if (!atual.isNull() && atual.toDouble() != 0)
                *grava = false;
            *valor = 1;
            break;
        case Qt::Unchecked:
            if (atual.isNull() && caixa->property(::NuloDesmarcado).toBool())
                *grava = false;
            *valor = 0;
            break;
        }
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        const QString texto = combo->currentText();
        if (texto.isEmpty() && (combo->currentIndex() < 0 || atual.isNull())) {
            *valor = QVariant();
            return true;
        }
        if (!cabeNoCampo(f, texto, {}, nullptr))
            return cabeNoCampo(f, texto, legendaDe(l), erro);
        *valor = texto;
        return true;
    }
    auto *label = qobject_cast<QLabel *>(w);
    if (label && ehBinario(f.Type())) {
        const QPixmap imagem = label->pixmap();
        if (imagem.isNull()) {
            *valor = QVariant();
        } else if (label->property(kChaveImagem).toLongLong() == imagem.cacheKey()) {
            *valor = label->property(kBytesImagem).toByteArray();
        } else {
            // A picture put on the label by hand: stored as a BMP file.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            imagem.save(&buffer, "BMP");
            *valor = bytes;
        }
        return true;
    }
    // A box left as its load showed it is no one's change: it keeps the value
    // it showed, never rewritten where the box shows less than the field
    // holds (a day under a month), nor completed over another
    // workstation's; an edit a refused save left in the row goes.
    if (qobject_cast<QLineEdit *>(w) && !editada(w)) {
        const QVariantList mostrado = w->property(kValorMostrado).toList();
        if (!mostrado.isEmpty()) {
            *valor = mostrado.constFirst();
            return true;
        }
    }
    bool vazio = false;
    const QString texto = textoDoControle(w, &vazio);
    // The box's caption is worked out only for a message: finding it may
    // walk every label of the window.
    QString semLegenda;
    if (valorDoTexto(f, texto, vazio, {}, l.formato, valor, grava, &semLegenda))
        return true;
    return valorDoTexto(f, texto, vazio, legendaDe(l), l.formato, valor, grava, erro);
}

bool Binder::grava(QString *erro)
{
    mControleComErro = nullptr;
    auto falha = [&](QWidget *w, const QString &texto) {
        mControleComErro = w;
        if (erro)
            *erro = texto;
        return false;
    };
    if (!mRs || mRs->Eof() || mRs->Bof())
        return falha(nullptr, QStringLiteral("Não há registro para gravar."));

    struct Escrita
    {
        const Ligacao *ligacao;
        int indice;
        QVariant valor;
    };
    QList<Escrita> escritas;
    for (const Ligacao &l : std::as_const(mLigacoes)) {
        if (!l.controle)
            continue;
        const Field f = mRs->Fields(l.campo);
        if (!f.isValid())
            return falha(l.controle, QStringLiteral("O campo %1 não existe no registro.").arg(l.campo));
        QVariant valor;
        bool gravar = true;
        QString texto;
        if (!valorDo(l, f, &valor, &gravar, &texto))
            return falha(l.controle, texto);
        // Emptied on a row that exists, a column that takes no NULL is
        // refused by the save: said here with the box's name. (A new row's
        // may take its default.)
        const bool semTexto = valor.typeId() == QMetaType::QString && valor.toString().isEmpty();
        if (gravar && !mRs->isNewRow() && !f.aceitaNulo() && (semTexto || CabeNaColuna::semValor(valor, f.guarda()))
            && !f.Value().isNull())
            return falha(l.controle, QStringLiteral("O campo %1 não pode ficar vazio.").arg(legendaDe(l)));
        if (gravar)
            escritas.append({&l, f.index(), valor});
    }
    for (const Escrita &e : std::as_const(escritas)) {
        if (!mRs->setValue(e.indice, e.valor))
            return falha(e.ligacao->controle, QStringLiteral("%1: %2").arg(legendaDe(*e.ligacao), mRs->lastError()));
    }
    return true;
}

QString Binder::erroDaGravacao() const
{
    if (!mRs)
        return {};
    const QStringList campos = mRs->alteradosDesdeALeitura();
    if (campos.isEmpty())
        return mRs->lastError();
    QStringList nomes;
    for (const QString &campo : campos) {
        QString nome = mNomes.value(campo.toUpper());
        for (const Ligacao &l : mLigacoes) {
            if (!nome.isEmpty())
                break;
            if (l.controle && l.campo.compare(campo, Qt::CaseInsensitive) == 0)
                nome = legendaDe(l);
        }
        if (nome.isEmpty()) {
            // A field no box shows and nobody named: its name in words.
            nome = campo.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
            if (!nome.isEmpty())
                nome[0] = nome[0].toUpper();
        }
        nomes << nome;
    }
    return GuardaDoLido::recusa(nomes);
}

void Binder::nomeia(const QString &campo, const QString &legenda)
{
    mNomes.insert(campo.toUpper(), legenda);
}
