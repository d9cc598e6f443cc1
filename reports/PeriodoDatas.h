#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <functional>

class QLineEdit;
class QWidget;
class Report;

/** A statement with the values bound to its '?' placeholders. */
struct Consulta
{
    QString sql;
    QVariantList parametros;
};

/** The period of the statistics, record-book and listing windows: two date
 *  boxes typed as day/month/year, checked before anything is queried, and
 *  the dates bound to the statement as DATE values. */
namespace PeriodoDatas {

/** What a window answers to a wrong period: the text of an inverted period
 *  and whether the focus goes to the box to correct. */
struct Regras
{
    QString intervaloInvalido = QStringLiteral("Intervalo de datas inválido!");
    bool focoNaCaixa = false;
};

/** A box's text (day/month/year) as a date; invalid when it is not one. */
QDate leData(const QString &texto);

/** Checks the boxes of janela in order (start, end, start not after end).
 *  On a fault shows the information message titled with the window's
 *  caption, moves the focus when the rules say so and answers false. */
bool confere(QWidget *janela, QLineEdit *inicial, QLineEdit *final_, const Regras &regras, QDate *de,
             QDate *ate);

/** "Período de <start> a <end>", the texts as typed. */
QString comentario(const QLineEdit *inicial, const QLineEdit *final_);

/** "coluna BETWEEN ? AND ?", appending both dates to the bound values. */
QString filtro(const QString &coluna, const QDate &de, const QDate &ate, QVariantList &parametros);

} // namespace PeriodoDatas

/** Where the period windows put a filled report out: print (as every
 *  list, after the frame's printer dialog, the report's own file name
 *  proposed: outputReportWithPrinterDialog) or preview (the caller
 *  minimised, the viewer captioned legenda). Tests replace it to read the
 *  report. */
namespace SaidaRelatorio {

using Hook = std::function<void(Report &report, bool imprimir, QWidget *caller, const QString &legenda)>;
void setHook(Hook hook);
void emite(Report &report, bool imprimir, QWidget *caller, const QString &legenda);

} // namespace SaidaRelatorio
