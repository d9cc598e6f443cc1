/*
 * Shows up to three clickable pictures and opens the address behind the clicked one on the
 * desktop. The constructor reads the addresses from the INI once, so a changed key shows up in the
 * next window built. Picture and address are tied by their shared index in imgAnalise and
 * mEnderecos, which the event filter uses to turn a click into an address.
 */
#include "app/frmAnaInformacoes.h"

#include "session/IniKeys.h"
#include "app/MainMod.h"
#include "session/ParConfig.h"
#include "platform/Lancador.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace {

/** Where an address leads, as a person reads it: its host and path. */
QString destino(const QString &endereco)
{
    // Leaves out the scheme, port, query and fragment. A value with neither host nor path comes
    // back as it was written.
    const QUrl url(endereco);
    const QString lugar = url.host() + url.path();
    return lugar.isEmpty() ? endereco : lugar;
}

// The index picks the background and must be 0 to 2, as it is not checked here. The caption keeps
// 6 pixels off the edges, a 148 by 78 area, and may break inside a word because an address has few
// spaces.
QPixmap figura(int indice, const QString &legenda)
{
    static const QColor cores[] = {QColor(0x1a, 0x3d, 0x8f), QColor(0x8f, 0x1a, 0x1a), QColor(0x1a, 0x8f, 0x4a)};
    QPixmap p(160, 90);
    p.fill(cores[indice]);
    QPainter pintor(&p);
    pintor.setPen(Qt::white);
    pintor.drawText(p.rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWrapAnywhere, legenda);
    return p;
}

} // namespace

frmAnaInformacoes::frmAnaInformacoes(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAnaInformacoes"));
    setWindowTitle(QStringLiteral("Análise de informações"));
    setProperty("Tag", QStringLiteral("mnuFerAnaInformacoes"));
    setStyleSheet(QStringLiteral(
        "frmAnaInformacoes { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #ffffff, stop:1 #dde4f2); }"));
    ParConfig par;
    MainMod::usaIniDoPrograma(par);
    mEnderecos = {par.Ler(IniKeys::Analise1, IniKeys::Others), par.Ler(IniKeys::Analise2, IniKeys::Others),
                  par.Ler(IniKeys::Analise3, IniKeys::Others)};
    // A window of its dashboards' size over the frame, never the whole
    // screen: the frame's menu stays in reach.
    auto *raiz = new QVBoxLayout(this);
    bool alguma = false;
    for (int i = 0; i < int(imgAnalise.size()); ++i) {
        QLabel *img = new QLabel(this);
        img->setObjectName(QStringLiteral("imgAnalise_%1").arg(i));
        const QString &endereco = mEnderecos[size_t(i)];
        img->setPixmap(figura(i, destino(endereco)));
        img->setToolTip(QStringLiteral("Clique aqui para visualizar ") + destino(endereco));
        img->setCursor(Qt::PointingHandCursor);
        img->setFixedSize(160, 90);
        // A QLabel has no clicked signal, so eventFilter watches its mouse releases instead.
        img->installEventFilter(this);
        raiz->addWidget(img);
        // A dashboard without an address is not offered at all.
        img->setVisible(!endereco.isEmpty());
        alguma = alguma || !endereco.isEmpty();
        imgAnalise[size_t(i)] = img;
    }
    lblSemAnalise = new QLabel(
        QStringLiteral("Nenhuma análise configurada: o endereço de cada uma é a chave Analise1, Analise2 ou "
                       "Analise3 da seção [Others] do Zelbo.ini."),
        this);
    lblSemAnalise->setObjectName(QStringLiteral("lblSemAnalise"));
    lblSemAnalise->setWordWrap(true);
    lblSemAnalise->setMinimumWidth(420);
    raiz->addWidget(lblSemAnalise);
    // Shown when none of the three addresses is set; one is enough to hide it.
    lblSemAnalise->setVisible(!alguma);
}

QString frmAnaInformacoes::endereco(int indice) const
{
    // An index out of range gives an empty string, which imgAnalise_Click treats like an address
    // that is not set.
    return indice >= 0 && indice < int(mEnderecos.size()) ? mEnderecos[size_t(indice)] : QString();
}

bool frmAnaInformacoes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < int(imgAnalise.size()); ++i) {
            if (watched == imgAnalise[size_t(i)]) {
                imgAnalise_Click(i);
                // Consumed: the label does not handle the release as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAnaInformacoes::imgAnalise_Click(int indice)
{
    const QString url = endereco(indice);
    if (url.isEmpty())
        return;
    Lancador::abreNoDesktop(QUrl(url));
}
