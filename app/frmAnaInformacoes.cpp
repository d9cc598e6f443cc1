#include "app/frmAnaInformacoes.h"

#include "session/IniKeys.h"
#include "app/MainMod.h"
#include "session/Mensagens.h"
#include "session/ParConfig.h"
#include "platform/Lancador.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

QPixmap figura(int indice)
{
    static const QColor cores[] = {QColor(0x1a, 0x3d, 0x8f), QColor(0x8f, 0x1a, 0x1a),
                                   QColor(0x1a, 0x8f, 0x4a), QColor(0x6b, 0x6b, 0x6b),
                                   QColor(0x6b, 0x6b, 0x6b)};
    QPixmap p(160, 90);
    p.fill(cores[indice]);
    QPainter pintor(&p);
    pintor.setPen(Qt::white);
    pintor.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Análise %1").arg(indice + 1));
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
    for (int i = 0; i < int(imgAnalise.size()); ++i) {
        QLabel *img = new QLabel(this);
        img->setObjectName(QStringLiteral("imgAnalise_%1").arg(i));
        img->setPixmap(figura(i));
        img->setToolTip(QStringLiteral("Clique aqui para visualizar "));
        img->setCursor(Qt::PointingHandCursor);
        img->setGeometry(8, 8 + i * 100, 160, 90);
        img->installEventFilter(this);
        imgAnalise[size_t(i)] = img;
    }
    ParConfig par;
    MainMod::usaIniDoPrograma(par);
    mEnderecos = {par.Ler(IniKeys::Analise1, IniKeys::Others), par.Ler(IniKeys::Analise2, IniKeys::Others),
                  par.Ler(IniKeys::Analise3, IniKeys::Others)};
    setWindowState(Qt::WindowMaximized);
}

QString frmAnaInformacoes::endereco(int indice) const
{
    return indice >= 0 && indice < int(mEnderecos.size()) ? mEnderecos[size_t(indice)] : QString();
}

bool frmAnaInformacoes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < int(imgAnalise.size()); ++i) {
            if (watched == imgAnalise[size_t(i)]) {
                imgAnalise_Click(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAnaInformacoes::imgAnalise_Click(int indice)
{
    const QString url = endereco(indice);
    // A dashboard the site has not set up is treated as one still to come.
    if (url.isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, QCoreApplication::applicationName(),
                        QStringLiteral("Em construção..."));
        return;
    }
    Lancador::abreNoDesktop(QUrl(url));
}
