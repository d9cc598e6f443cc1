/*
 * Fills a thank-you window with names read from the program's INI settings. The constructor sets
 * the fixed texts and the layout, then calls Form_Load, which splits the two name lists, sorts one
 * of them and hides a heading without names. Destroying the window clears the shared flag
 * gAgradecimento, which the main frame reads on activation to decide whether to show the thanks.
 */
#include "app/frmAgradecimento.h"

#include "session/IniKeys.h"
#include "app/MainMod.h"
#include "session/ParConfig.h"
#include "session/RunState.h"

#include <QCollator>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Splits at semicolons, trims the parts and drops the blank ones: " Ana ; ;Bia;" gives Ana and
// Bia. An unset key gives an empty list, which is what makes Form_Load hide the heading.
QStringList nomes(const QString &valor)
{
    QStringList lista;
    for (const QString &nome : valor.split(QLatin1Char(';'))) {
        if (!nome.trimmed().isEmpty())
            lista << nome.trimmed();
    }
    return lista;
}

} // namespace

frmAgradecimento::frmAgradecimento(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , lblTexto(new QLabel(this))
    , lblIdealizadores(new QLabel(QStringLiteral("Idealizadores:"), this))
    , labIdealizadores(new QLabel(this))
    , lblColaboradores(new QLabel(QStringLiteral("Colaboradores:"), this))
    , labColaboradores(new QLabel(this))
    , lblFrase(new QLabel(this))
    , imgFoto(new QLabel(this))
{
    setObjectName(QStringLiteral("frmAgradecimento"));
    setWindowTitle(QStringLiteral("Agradecimento"));
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblIdealizadores->setObjectName(QStringLiteral("lblIdealizadores"));
    labIdealizadores->setObjectName(QStringLiteral("labIdealizadores"));
    lblColaboradores->setObjectName(QStringLiteral("lblColaboradores"));
    labColaboradores->setObjectName(QStringLiteral("labColaboradores"));
    lblFrase->setObjectName(QStringLiteral("lblFrase"));
    imgFoto->setObjectName(QStringLiteral("imgFoto"));

    lblTexto->setWordWrap(true);
    lblTexto->setText(QStringLiteral(
        "Agradeço a todos que, ao longo dos anos, ajudaram a construir este programa: com ideias, "
        "testes, críticas e paciência, cada um deixou aqui a sua parte."));
    QFont negrito = font();
    negrito.setBold(true);
    lblIdealizadores->setFont(negrito);
    lblColaboradores->setFont(negrito);
    QFont frase = negrito;
    frase.setItalic(true);
    lblFrase->setFont(frase);
    lblFrase->setWordWrap(true);
    lblFrase->setText(QStringLiteral(
        "\"Ninguém é melhor sozinho, obrigado a todos vocês por partilharem comigo!\""));
    imgFoto->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(160, 160));
    imgFoto->setAlignment(Qt::AlignCenter);

    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(lblTexto);
    esquerda->addWidget(lblIdealizadores);
    esquerda->addWidget(labIdealizadores);
    esquerda->addWidget(lblColaboradores);
    esquerda->addWidget(labColaboradores);
    esquerda->addStretch(1);
    esquerda->addWidget(lblFrase);
    auto *layout = new QGridLayout(this);
    layout->addLayout(esquerda, 0, 0);
    layout->addWidget(imgFoto, 0, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    setFixedSize(640, 400);

    // Runs last because it writes into the labels built above.
    Form_Load();
}

frmAgradecimento::~frmAgradecimento()
{
    // Cleared as the window goes, so later activations of the frame do not bring it up again. The
    // frame also tests the flag a second time inside its delayed call.
    gAgradecimento = false;
}

void frmAgradecimento::Form_Load()
{
    ParConfig par;
    MainMod::usaIniDoPrograma(par);
    const QStringList idealizadores = nomes(par.Ler(IniKeys::Idealizadores, IniKeys::Others));
    labIdealizadores->setText(idealizadores.join(QLatin1Char('\n')));
    QStringList colaboradores = nomes(par.Ler(IniKeys::Colaboradores, IniKeys::Others));
    // Compares by Brazilian Portuguese rules, so Álvaro comes before Bruno; plain QString order
    // goes by code unit and would put Á after Z. The idealizadores are not sorted: they keep the
    // order of the INI value.
    QCollator ordem(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::sort(colaboradores.begin(), colaboradores.end(), ordem);
    labColaboradores->setText(colaboradores.join(QLatin1Char('\n')));
    // A heading with nobody under it is left out.
    for (QLabel *l : {lblIdealizadores, labIdealizadores})
        l->setVisible(!idealizadores.isEmpty());
    for (QLabel *l : {lblColaboradores, labColaboradores})
        l->setVisible(!colaboradores.isEmpty());
}
