/*
 * Checks the RegraBolsa functions that decide a blood bag's phase, its release destination, the
 * refusal of its donation, and the status text with its reasons. Every bag here starts from
 * liberada(), which nothing holds back, and a case changes just the fields it is about, through
 * com() and often movimento(), so an unexpected result points at those fields. Qt Test runs each
 * _data() slot first to fill a table, then calls its namesake once per row, where QFETCH must
 * repeat the column's name and type. Today and the cut-off are fixed dates passed as arguments, so
 * the expected values do not age.
 */
#include "release/SituacaoBolsa.h"

#include <QTest>

#include <functional>

// Lets QVariant carry a LinhaBolsa, which the test table's addColumn and QFETCH rely on. The macro
// has to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(LinhaBolsa)

namespace {

// The day every classification is made on. Expiry dates are written as offsets from it:
// addDays(-1) is 9 June 2024, already expired, while the day itself still counts as valid.
const QDate hoje(2024, 6, 10);
// The last donation date that is spared the later requirements. The limit is inclusive: a bag
// dated 26 September 2017 passes without sign-offs, one dated the 27th is held.
const QDate corte(2017, 9, 26);

/** A released whole-blood component at the blood bank that never moved. */
LinhaBolsa liberada()
{
    // Fields not assigned below keep the defaults of LinhaBolsa, and the cases depend on those
    // defaults too: no movement, no rejection cause, no exam found reactive or pending.
    LinhaBolsa l;
    // The outer spaces are deliberate: textoDoStatus() expects them gone from the finished text.
    l.descricao = QStringLiteral("  CONCENTRADO DE HEMÁCIAS ");
    l.vencimento = hoje.addDays(10);
    // The two release checks must be non-zero and differ. Zero means not done, and 5 with 5 means
    // one person did both; either would turn the expected 1 into 11.
    l.conferencia1 = 5;
    l.conferencia2 = 6;
    l.fase = QStringLiteral("Encerrada");
    l.categoria = QStringLiteral("Voluntário");
    // Five days before today is well past the cut-off, so the serology and release checks do apply
    // to the base bag.
    l.dataDoacao = hoje.addDays(-5);
    // Typist and serology checker follow the same rule as the release checks: both present and
    // different, otherwise the bag falls back to code 7.
    l.digitador = 5;
    l.conferenteSorologia = 6;
    return l;
}

// Builds a new base bag on each call, lets the callback alter it and returns it by value, so one
// row's changes cannot leak into another. The callback runs before com() returns, which is why
// callers may capture local lambdas by reference.
LinhaBolsa com(std::function<void(LinhaBolsa &)> muda)
{
    LinhaBolsa l = liberada();
    muda(l);
    return l;
}

// Gives the bag a latest movement that is neither confirmed nor reserved. Call it before setting
// confirmado or reserva, because it overwrites both. The type is a QVariant so that a null type
// and an empty string stay different: the first ends in code 0, the second is treated like a
// cession.
void movimento(LinhaBolsa &l, const QVariant &tipo, const QString &destino)
{
    l.temMovimento = true;
    l.destinoSht = tipo;
    l.destino = destino;
    // Zero is the "no" value for these two flags. The cases show that both -1 and an emptied value
    // ({}) count as "yes", so a missing confirmation reads as confirmed and a missing reservation
    // flag as reserved.
    l.confirmado = 0;
    l.reserva = 0;
}

// The full category text. A row further down uses plain "Autóloga" and expects the same treatment,
// so the rule must not depend on the prefix.
const QString autologa = QStringLiteral("AU - Autóloga");

} // namespace

// Qt Test finds the tests through the private slots and pairs them by name, so renaming a slot
// without its _data() partner leaves it without rows. The class has no fields: nothing is carried
// from one slot to the next.
class tst_SituacaoBolsa : public QObject
{
    Q_OBJECT
private slots:
    void classifica_data();
    void classifica();
    void destinoDaLiberacao_data();
    void destinoDaLiberacao();
    void recusaDaDoacao_data();
    void recusaDaDoacao();
    void textoDoStatus();
    void motivos_data();
    void motivos();
    void semCorteNadaPoupado();
};

// One row per situation, then rows that combine two of them to fix which one wins. The combined
// rows are the ones to read before reordering the rule: each states a priority that the
// single-condition rows cannot show.
void tst_SituacaoBolsa::classifica_data()
{
    QTest::addColumn<LinhaBolsa>("linha");
    // The agency looking at the bag, not the one in the movement. A bag that never moved is
    // available to agency 1 and not to agency 3.
    QTest::addColumn<int>("agencia");
    // The patient the bag is wanted for. Both -1 and 0 mean that there is no patient to compare
    // with an autologous bag's own.
    QTest::addColumn<int>("receptor");
    // Expected codes are plain integers, so these rows also pin the numeric values of FaseBolsa.
    // Renumbering the enum breaks them.
    QTest::addColumn<int>("codigo");
    // The word needs its own column because the code does not settle it: 1 can read LIBERADA or
    // AUTÓLOGA/LIBERADA, 7 and 13 share one word, and 0 shows the movement's destination in
    // capitals.
    QTest::addColumn<QString>("palavra");

    // Generic because every lambda has its own type; the conversion to std::function happens in
    // the call to com().
    const auto L = [](auto f) { return com(f); };
    QTest::newRow("liberada no banco") << liberada() << 1 << -1 << 1 << "(LIBERADA)";
    QTest::newRow("liberada vista de outra agencia") << liberada() << 3 << -1 << 2
                                                     << "(INDISPONÍVEL PARA ESSA AGÊNCIA)";
    QTest::newRow("aguardando envio SHT") << L([](LinhaBolsa &l) { l.fase = "Aguardando Envio SHT"; }) << 1 << -1
                                          << 1 << "(LIBERADA)";
    // The previous row gives 1 for this same phase, so the rejection cause has to be tested before
    // the phase can release the bag.
    QTest::newRow("rejeitada mesmo aguardando envio")
        << L([](LinhaBolsa &l) { l.fase = "Aguardando Envio SHT"; l.causaRejeicao = 4; }) << 1 << -1 << 9
        << "(REJEITADA)";
    QTest::newRow("vence hoje nao venceu") << L([](LinhaBolsa &l) { l.vencimento = hoje; }) << 1 << -1 << 1
                                           << "(LIBERADA)";
    QTest::newRow("venceu ontem") << L([](LinhaBolsa &l) { l.vencimento = hoje.addDays(-1); }) << 1 << -1 << 6
                                  << "(VENCIDA)";
    // A missing expiry must end as expired. Reading it as "no limit" would release a bag whose
    // validity nobody knows.
    QTest::newRow("sem vencimento") << L([](LinhaBolsa &l) { l.vencimento = QDate(); }) << 1 << -1 << 6
                                    << "(VENCIDA)";
    // A received bag is excused from the local checks but not from its expiry date.
    QTest::newRow("recebida vencida")
        << L([](LinhaBolsa &l) { l.propria = false; l.conferencia1 = l.conferencia2 = 0; l.digitador = 0;
                                 l.vencimento = hoje.addDays(-3); })
        << 1 << -1 << 6 << "(VENCIDA)";
    // With propria false, the two release checks and the serology typist may all be missing and
    // the bag still comes out released.
    QTest::newRow("recebida sem conferencias")
        << L([](LinhaBolsa &l) { l.propria = false; l.conferencia1 = l.conferencia2 = 0; l.digitador = 0; })
        << 1 << -1 << 1 << "(LIBERADA)";
    // The bag belongs to patient 7 and is wanted for 8, which alone would give 8. Getting 6 shows
    // that expiry is decided before the patients are compared.
    QTest::newRow("autologa vencida") << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7;
                                                               l.vencimento = hoje.addDays(-1); })
                                      << 1 << 8 << 6 << "(VENCIDA)";
    QTest::newRow("autologa sem receptor") << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7; })
                                           << 1 << 0 << 1 << "(AUTÓLOGA/LIBERADA)";
    QTest::newRow("autologa do seu receptor") << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7; })
                                              << 1 << 7 << 1 << "(AUTÓLOGA/LIBERADA)";
    // Receptor 7 on the bag against 8 in the request: the one difference from the row above, and
    // enough to go from 1 to 8.
    QTest::newRow("autologa de outro receptor") << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7; })
                                                << 1 << 8 << 8 << "(AUTÓLOGA)";
    // A rejection cause does not reject an autologous bag. The exemption is narrow: a bag marked
    // Inutilizado, a reactive exam or a self-exclusion still gives 9 for the same category.
    QTest::newRow("autologa rejeitada nunca 9")
        << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7; l.causaRejeicao = 3; }) << 1 << -1 << 1
        << "(AUTÓLOGA/LIBERADA)";
    QTest::newRow("so Autóloga na categoria") << L([](LinhaBolsa &l) { l.categoria = "Autóloga"; l.receptor = 7; })
                                              << 1 << 8 << 8 << "(AUTÓLOGA)";
    QTest::newRow("autologa inutilizada")
        << L([](LinhaBolsa &l) { l.categoria = autologa; l.situacao = "Inutilizado"; }) << 1 << -1 << 9
        << "(REJEITADA)";
    QTest::newRow("inutilizada") << L([](LinhaBolsa &l) { l.situacao = "Inutilizado"; }) << 1 << -1 << 9
                                 << "(REJEITADA)";
    // A reactive or inconclusive result of an exam that rejects: whatever
    // the cause, the phase, the checks or the category say.
    const auto reagente = [](LinhaBolsa &l) { l.exameReagente = "Anti-HCV"; l.resultadoReagente = "POS"; };
    QTest::newRow("reagente sem causa") << L(reagente) << 1 << -1 << 9 << "(REJEITADA)";
    // The lambda captures by reference to reuse reagente. That is sound here because com() calls
    // it at once and keeps nothing of it. The matching patient would otherwise give 1.
    QTest::newRow("reagente autologa do seu receptor")
        << L([&](LinhaBolsa &l) { reagente(l); l.categoria = autologa; l.receptor = 7; }) << 1 << 7 << 9
        << "(REJEITADA)";
    QTest::newRow("reagente aguardando conferencia")
        << L([&](LinhaBolsa &l) { reagente(l); l.fase = "Aguardando conferência"; l.conferenteSorologia = 0; })
        << 1 << -1 << 9 << "(REJEITADA)";
    // The cut-off excuses missing paperwork, not a result: a donation from January 2017 is still
    // rejected when an exam is reactive.
    QTest::newRow("reagente antes do corte") << L([&](LinhaBolsa &l) { reagente(l); l.dataDoacao = QDate(2017, 1, 1); })
                                             << 1 << -1 << 9 << "(REJEITADA)";
    // A confirmed return cancels the transfusion, so the bag is judged by its donation again and
    // gives 9. confirmado is set after movimento(), which would have reset it to 0.
    QTest::newRow("reagente devolvida da transfusao")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "01", "Transfusão"); l.devolvido = true;
                                  l.confirmado = -1; })
        << 1 << -1 << 9 << "(REJEITADA)";
    // Once the bag has been transfused, the movement is reported and not the donation: 3, even
    // with a reactive exam.
    QTest::newRow("reagente ja transfundida")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "01", "Transfusão"); }) << 1 << -1 << 3
        << "(TRANSFUNDIDA)";
    QTest::newRow("inconclusivo") << L([](LinhaBolsa &l) { l.exameReagente = "HBsAg"; l.resultadoReagente = "Inc"; })
                                  << 1 << -1 << 9 << "(REJEITADA)";
    // The database's finding is taken as it is: a row it found rejects,
    // whatever its text reads like here.
    for (const char *texto : {"NEG", " nr. ", ""})
        QTest::newRow(qPrintable(QStringLiteral("achado pelo banco '%1'").arg(QLatin1String(texto))))
            << L([texto](LinhaBolsa &l) { l.exameReagente = "Anti-HCV"; l.resultadoReagente = texto; }) << 1 << -1
            << 9 << "(REJEITADA)";
    // A test not done of an exam that rejects holds the bag as a missing
    // sign-off does: where the cut-off spares the donation, nothing holds.
    const auto pendente = [](LinhaBolsa &l) { l.examePendente = "Anti-HCV"; };
    // Code 13 prints the same word as 7, so the number is what tells an exam not done from a
    // serology not signed off.
    QTest::newRow("nao realizado") << L(pendente) << 1 << -1 << 13 << "(AGUARDANDO SOROLOGIA)";
    // The base bag seen from agency 3 gives 2. Here 13 comes first, so the hold is shown to every
    // agency tested instead of being hidden behind "unavailable".
    QTest::newRow("nao realizado vista de outra agencia") << L(pendente) << 3 << -1 << 13
                                                           << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("nao realizado e reagente") << L([&](LinhaBolsa &l) { pendente(l); reagente(l); }) << 1 << -1 << 9
                                              << "(REJEITADA)";
    QTest::newRow("nao realizado com causa") << L([&](LinhaBolsa &l) { pendente(l); l.causaRejeicao = 1; }) << 1
                                             << -1 << 9 << "(REJEITADA)";
    // Expiry outranks the exam not done: 6, not 13.
    QTest::newRow("nao realizado vencida")
        << L([&](LinhaBolsa &l) { pendente(l); l.vencimento = hoje.addDays(-1); }) << 1 << -1 << 6 << "(VENCIDA)";
    // With no serology checker as well, the missing sign-off is reported first, as 7. The next row
    // shows the other side: 13 comes before the missing release check, which would give 11.
    QTest::newRow("nao realizado sem conferente da sorologia")
        << L([&](LinhaBolsa &l) { pendente(l); l.conferenteSorologia = 0; }) << 1 << -1 << 7
        << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("nao realizado sem conferencias")
        << L([&](LinhaBolsa &l) { pendente(l); l.conferencia2 = 0; }) << 1 << -1 << 13 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("nao realizado autologa do seu receptor")
        << L([&](LinhaBolsa &l) { pendente(l); l.categoria = autologa; l.receptor = 7; }) << 1 << 7 << 13
        << "(AGUARDANDO SOROLOGIA)";
    // For patient 8 the bag of patient 7 is simply not theirs, and that answer, 8, precedes the
    // pending exam. The row above, with the right patient, gets 13.
    QTest::newRow("nao realizado autologa de outro receptor")
        << L([&](LinhaBolsa &l) { pendente(l); l.categoria = autologa; l.receptor = 7; }) << 1 << 8 << 8
        << "(AUTÓLOGA)";
    // Two defects, an exam not done and a missing first check, and the cut-off date excuses both.
    QTest::newRow("nao realizado antes do corte")
        << L([&](LinhaBolsa &l) { pendente(l); l.dataDoacao = corte; l.conferencia1 = 0; }) << 1 << -1 << 1
        << "(LIBERADA)";
    // Same donation date as the row above, but the collection was registered one day after the
    // cut-off. The later date decides, so the bag is held again.
    QTest::newRow("nao realizado datada antes do corte coletada depois")
        << L([&](LinhaBolsa &l) { pendente(l); l.dataDoacao = corte; l.registroColeta = corte.addDays(1); }) << 1
        << -1 << 13 << "(AGUARDANDO SOROLOGIA)";
    // The pending exam does not hold a bag received from elsewhere, in line with the other local
    // requirements it is excused from.
    QTest::newRow("nao realizado recebida")
        << L([&](LinhaBolsa &l) { pendente(l); l.propria = false; l.conferencia1 = l.conferencia2 = 0; }) << 1 << -1
        << 1 << "(LIBERADA)";
    QTest::newRow("nao realizado aguardando conferencia")
        << L([&](LinhaBolsa &l) { pendente(l); l.fase = "Aguardando conferência"; }) << 1 << -1 << 7
        << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("nao realizado transfundida")
        << L([&](LinhaBolsa &l) { pendente(l); movimento(l, "01", "Transfusão"); }) << 1 << -1 << 3
        << "(TRANSFUNDIDA)";
    // Held here for a patient or on its way back: the donation first.
    QTest::newRow("reservada de doacao reagente")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "01", "Transfusão"); l.reserva = -1; }) << 1 << -1 << 9
        << "(REJEITADA)";
    // A reservation normally gives 5. A donation that is refused or held replaces that answer,
    // here with 13, so the bag is not kept for a patient as if it were usable.
    QTest::newRow("reservada de doacao nao realizada")
        << L([&](LinhaBolsa &l) { pendente(l); movimento(l, "01", "Transfusão"); l.reserva = -1; }) << 1 << -1
        << 13 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("reservada de doacao com causa")
        << L([](LinhaBolsa &l) { l.causaRejeicao = 2; movimento(l, "01", "Transfusão"); l.reserva = -1; }) << 1 << -1
        << 9 << "(REJEITADA)";
    QTest::newRow("reservada de doacao auto-excluida")
        << L([](LinhaBolsa &l) { l.autoExclusao = true; movimento(l, "01", "Transfusão"); l.reserva = -1; }) << 1
        << -1 << 9 << "(REJEITADA)";
    // Expiry does not displace a reservation, unlike the donation's own problems in the rows
    // above. It concerns the bag, not the donation.
    QTest::newRow("reservada vencida segue reservada")
        << L([](LinhaBolsa &l) { l.vencimento = hoje.addDays(-1); movimento(l, "01", "Transfusão"); l.reserva = -1; })
        << 1 << -1 << 5 << "(RESERVADA)";
    // Consistent with the autologous exemption: the cause refuses nothing here, so there is
    // nothing to displace the reservation.
    QTest::newRow("reservada autologa rejeitada por causa segue reservada")
        << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7; l.causaRejeicao = 2;
                                 movimento(l, "01", "Transfusão"); l.reserva = -1; })
        << 1 << -1 << 5 << "(RESERVADA)";
    // Without the reactive exam this unconfirmed return would give 12.
    QTest::newRow("devolvida nao confirmada de doacao reagente")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "01", "Transfusão"); l.devolvido = true; }) << 1 << -1
        << 9 << "(REJEITADA)";
    // The movement's agency equals the viewing one, 3, so on its own this would be an unconfirmed
    // cession, code 4. The reactive exam wins.
    QTest::newRow("cedida a esta agencia nao confirmada de doacao reagente")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "02", "Cedido"); l.agencia = 3; }) << 3 << -1 << 9
        << "(REJEITADA)";
    QTest::newRow("cedida sem agencia nao confirmada de doacao nao realizada")
        << L([&](LinhaBolsa &l) { pendente(l); movimento(l, "02", "Cedido a banco"); }) << 1 << -1 << 13
        << "(AGUARDANDO SOROLOGIA)";
    // Ceded to agency 4 and seen from 3, the bag is out of reach, and that is all that is said
    // about it: 2 stays in spite of the reactive exam.
    QTest::newRow("cedida a outra agencia de doacao reagente")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "02", "Cedido"); l.agencia = 4; l.confirmado = -1; })
        << 3 << -1 << 2 << "(INDISPONÍVEL PARA ESSA AGÊNCIA)";
    // Self-excluded: whatever its components say of themselves.
    QTest::newRow("auto-excluida sem marca") << L([](LinhaBolsa &l) { l.autoExclusao = true; }) << 1 << -1 << 9
                                             << "(REJEITADA)";
    // Self-exclusion is not covered by the exemption that autologous bags have for a rejection
    // cause.
    QTest::newRow("autologa auto-excluida")
        << L([](LinhaBolsa &l) { l.categoria = autologa; l.receptor = 7; l.autoExclusao = true; }) << 1 << 7 << 9
        << "(REJEITADA)";
    QTest::newRow("rejeitada") << L([](LinhaBolsa &l) { l.causaRejeicao = 1; }) << 1 << -1 << 9 << "(REJEITADA)";
    // Expired nine days ago, yet the answer is 7: a phase still waiting for serology is decided
    // before the expiry date.
    QTest::newRow("aguardando conferencia") << L([](LinhaBolsa &l) { l.fase = "Aguardando conferência";
                                                                     l.vencimento = hoje.addDays(-9); })
                                            << 1 << -1 << 7 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("aguardando sorologia") << L([](LinhaBolsa &l) { l.fase = "Aguardando Sorologia"; }) << 1 << -1
                                          << 7 << "(AGUARDANDO SOROLOGIA)";
    // A phase that is neither waiting for serology nor one that can release gives 10.
    QTest::newRow("processamento") << L([](LinhaBolsa &l) { l.fase = "Processamento"; }) << 1 << -1 << 10
                                   << "(INDISPONÍVEL)";
    // The phase is compared with its exact case; "encerrada" is not taken for "Encerrada" and so
    // cannot release the bag.
    QTest::newRow("encerrada minuscula") << L([](LinhaBolsa &l) { l.fase = "encerrada"; }) << 1 << -1 << 10
                                         << "(INDISPONÍVEL)";
    // Safety: closed without a serology signed off by a second person.
    QTest::newRow("encerrada sem sorologia") << L([](LinhaBolsa &l) { l.digitador = 0; l.conferenteSorologia = 0; })
                                             << 1 << -1 << 7 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("sorologia sem conferente") << L([](LinhaBolsa &l) { l.conferenteSorologia = 0; }) << 1 << -1
                                              << 7 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("conferente igual ao digitador") << L([](LinhaBolsa &l) { l.conferenteSorologia = 5; }) << 1
                                                   << -1 << 7 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("autologa sem sorologia")
        << L([](LinhaBolsa &l) { l.categoria = autologa; l.digitador = 0; }) << 1 << -1 << 7
        << "(AGUARDANDO SOROLOGIA)";
    // Safety: released only with both release checks.
    QTest::newRow("sem segunda conferencia") << L([](LinhaBolsa &l) { l.conferencia2 = 0; }) << 1 << -1 << 11
                                             << "(AGUARDANDO LIBERAÇÃO)";
    // 5 and 5: both checks are filled in, but by one person, which counts the same as a missing
    // check.
    QTest::newRow("duas conferencias da mesma pessoa") << L([](LinhaBolsa &l) { l.conferencia2 = 5; }) << 1 << -1
                                                       << 11 << "(AGUARDANDO LIBERAÇÃO)";
    QTest::newRow("sem conferencias") << L([](LinhaBolsa &l) { l.conferencia1 = l.conferencia2 = 0; }) << 1 << -1
                                      << 11 << "(AGUARDANDO LIBERAÇÃO)";
    QTest::newRow("autologa sem conferencias")
        << L([](LinhaBolsa &l) { l.categoria = autologa; l.conferencia1 = 0; }) << 1 << -1 << 11
        << "(AGUARDANDO LIBERAÇÃO)";
    // On the cut-off date itself every sign-off may be missing. Compare the row for the following
    // day, which gives 11.
    QTest::newRow("antes do corte sem nada")
        << L([](LinhaBolsa &l) { l.dataDoacao = corte; l.conferencia1 = l.conferencia2 = 0; l.digitador = 0;
                                 l.conferenteSorologia = 0; })
        << 1 << -1 << 1 << "(LIBERADA)";
    // A collection registered on the cut-off date still counts as within it, so the inclusive
    // limit holds for both dates.
    QTest::newRow("antes do corte coletada antes")
        << L([](LinhaBolsa &l) { l.dataDoacao = corte; l.registroColeta = corte; l.conferencia1 = 0; l.digitador = 0; })
        << 1 << -1 << 1 << "(LIBERADA)";
    // A date typed back after the collection does not spare the bag.
    QTest::newRow("datada antes do corte coletada depois")
        << L([](LinhaBolsa &l) { l.dataDoacao = corte; l.registroColeta = corte.addDays(1); l.digitador = 0; })
        << 1 << -1 << 7 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("datada antes do corte coletada depois sem conferencias")
        << L([](LinhaBolsa &l) { l.dataDoacao = corte; l.registroColeta = hoje; l.conferencia1 = 0; })
        << 1 << -1 << 11 << "(AGUARDANDO LIBERAÇÃO)";
    // The first date that is not spared, 27 September 2017. Together with the cut-off rows it
    // fixes the boundary to the day.
    QTest::newRow("dia seguinte ao corte sem nada")
        << L([](LinhaBolsa &l) { l.dataDoacao = corte.addDays(1); l.conferencia1 = l.conferencia2 = 0; })
        << 1 << -1 << 11 << "(AGUARDANDO LIBERAÇÃO)";

    // The latest movement.
    QTest::newRow("transfundida") << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); }) << 1 << -1 << 3
                                  << "(TRANSFUNDIDA)";
    QTest::newRow("reservada -1") << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.reserva = -1; })
                                  << 1 << -1 << 5 << "(RESERVADA)";
    QTest::newRow("reservada vazia") << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.reserva = {}; })
                                     << 1 << -1 << 5 << "(RESERVADA)";
    // A transfusion of a fraction does not use up the bag, so it goes on to the ordinary checks
    // and comes out as 1 instead of 3. The text merely contains the word FRACIONADA here and
    // equals it in the next row; both must match.
    QTest::newRow("fracionada fica etapa 1")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.beneficiamento = "ALIQUOTA FRACIONADA"; })
        << 1 << -1 << 1 << "(LIBERADA)";
    QTest::newRow("fracionada vencida")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.beneficiamento = "FRACIONADA";
                                 l.vencimento = hoje.addDays(-1); })
        << 1 << -1 << 6 << "(VENCIDA)";
    QTest::newRow("devolvida da transfusao fica etapa 1")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1; })
        << 1 << -1 << 1 << "(LIBERADA)";
    QTest::newRow("devolvida confirmacao vazia")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = {}; })
        << 1 << -1 << 1 << "(LIBERADA)";
    // confirmado stays at the 0 set by movimento(). An unconfirmed return after transfusion has
    // its own code, 12, separate from the 4 of a cession.
    QTest::newRow("devolvida nao confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; }) << 1 << -1 << 12
        << "(DEVOLUÇÃO NÃO CONFIRMADA)";
    QTest::newRow("devolvida sem conferencias")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1;
                                 l.conferencia1 = 0; })
        << 1 << -1 << 11 << "(AGUARDANDO LIBERAÇÃO)";
    // This row and the next two view one returned bag of agency 3 from agencies 1, 3 and 4. The
    // first two may use it, the third gets 2.
    QTest::newRow("devolvida de outra agencia no banco")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1;
                                 l.agencia = 3; }) << 1 << -1
        << 1 << "(LIBERADA)";
    QTest::newRow("devolvida na agencia que transfundiu")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1;
                                 l.agencia = 3; }) << 3 << -1
        << 1 << "(LIBERADA)";
    QTest::newRow("devolvida de outra agencia em outra agencia")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1;
                                 l.agencia = 3; }) << 4 << -1
        << 2 << "(INDISPONÍVEL PARA ESSA AGÊNCIA)";
    // Being available to agency 1 again does not skip the later checks: the expired bag gives 6.
    QTest::newRow("devolvida de outra agencia no banco, vencida")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1;
                                 l.agencia = 3;
                                 l.vencimento = hoje.addDays(-1); })
        << 1 << -1 << 6 << "(VENCIDA)";
    QTest::newRow("cedida a esta agencia nao confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido"); l.agencia = 3; }) << 3 << -1 << 4
        << "(CEDÊNCIA/DEVOLUÇÃO NÃO CONFIRMADA)";
    QTest::newRow("cedida a esta agencia confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido"); l.agencia = 3; l.confirmado = -1; }) << 3 << -1 << 1
        << "(LIBERADA)";
    // The confirmation is irrelevant when the bag went to another agency: 4 is not 3, so the
    // result is 2.
    QTest::newRow("cedida a outra agencia")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido"); l.agencia = 4; l.confirmado = -1; }) << 3 << -1 << 2
        << "(INDISPONÍVEL PARA ESSA AGÊNCIA)";
    // With no agency in the movement, the view from agency 1 is treated as the bag's destination,
    // so the missing confirmation gives 4.
    QTest::newRow("cedida sem agencia nao confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido a banco"); }) << 1 << -1 << 4
        << "(CEDÊNCIA/DEVOLUÇÃO NÃO CONFIRMADA)";
    // Type 06 follows the cession path, and an empty confirmation passes.
    // destinoDaLiberacao_data() has a confirmed 06 as well, where the movement's destination is
    // returned instead, so the two functions do not agree on this type by design of the tables.
    QTest::newRow("devolucao 06 confirmada vazia")
        << L([](LinhaBolsa &l) { movimento(l, "06", "Devolução"); l.confirmado = {}; }) << 1 << -1 << 1
        << "(LIBERADA)";
    // An empty string as type counts as a cession, while the null type two rows below is shown by
    // its destination, with code 0.
    QTest::newRow("tipo vazio como cedencia") << L([](LinhaBolsa &l) { movimento(l, "", "Outro"); }) << 1 << -1
                                              << 4 << "(CEDÊNCIA/DEVOLUÇÃO NÃO CONFIRMADA)";
    QTest::newRow("descarte") << L([](LinhaBolsa &l) { movimento(l, "03", "Inutilização"); }) << 1 << -1 << 0
                              << "(INUTILIZAÇÃO)";
    QTest::newRow("destino sem tipo") << L([](LinhaBolsa &l) { movimento(l, QVariant(), "Sem tipo"); }) << 1 << -1
                                      << 0 << "(SEM TIPO)";
    // Twenty days past expiry, but the discard has already settled the bag's fate, so its
    // destination is shown and not VENCIDA.
    QTest::newRow("descarte de vencida") << L([](LinhaBolsa &l) { movimento(l, "03", "Inutilização");
                                                                  l.vencimento = hoje.addDays(-20); })
                                         << 1 << -1 << 0 << "(INUTILIZAÇÃO)";
}

// The agency column is an int and is narrowed to the qint16 the rule takes. QCOMPARE leaves the
// function on failure, so the word is compared only after the code matched.
void tst_SituacaoBolsa::classifica()
{
    QFETCH(LinhaBolsa, linha);
    QFETCH(int, agencia);
    QFETCH(int, receptor);
    QFETCH(int, codigo);
    QFETCH(QString, palavra);
    const FaseBolsa fase = RegraBolsa::classifica(linha, qint16(agencia), hoje, receptor, corte);
    QCOMPARE(int(fase), codigo);
    QCOMPARE(RegraBolsa::palavra(fase, linha), palavra);
}

// What the release conference reads in the latest movement first.
void tst_SituacaoBolsa::destinoDaLiberacao_data()
{
    QTest::addColumn<LinhaBolsa>("linha");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<QVariant>("destino"); // null: left to the donation
    const auto L = [](auto f) { return com(f); };
    // A default QVariant is null, which the test reads as "no destination expected".
    const QVariant nada;
    // Fixed text expected in place of the movement's destination whenever a return or a cession to
    // the viewing agency is unconfirmed.
    const QVariant pendente(QStringLiteral("Devolução não confirmada"));
    QTest::newRow("nunca moveu") << liberada() << 1 << nada;
    QTest::newRow("transfundida") << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); }) << 1
                                  << QVariant("Transfusão");
    // Unlike classifica(), which tells 5 from 3, this function gives a reserved bag and a
    // transfused one the same answer.
    QTest::newRow("reservada") << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.reserva = -1; }) << 1
                               << QVariant("Transfusão");
    // A fraction counts as gone here, although classifica() would keep looking at the bag and
    // could release it.
    QTest::newRow("fracao dada")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.beneficiamento = "FRACIONADA";
                                 l.confirmado = -1; })
        << 1 << QVariant("Transfusão");
    // The confirmed return cancels the movement, so the decision goes back to the donation and no
    // text is returned.
    QTest::newRow("devolvida confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; l.confirmado = -1; }) << 1
        << nada;
    QTest::newRow("devolvida nao confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "01", "Transfusão"); l.devolvido = true; }) << 1 << pendente;
    QTest::newRow("devolucao 06 confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "06", "Devolução a banco"); l.confirmado = -1; }) << 1
        << QVariant("Devolução a banco");
    QTest::newRow("cedida a esta agencia confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido"); l.agencia = 3; l.confirmado = -1; }) << 3 << nada;
    QTest::newRow("cedida a esta agencia nao confirmada")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido"); l.agencia = 3; }) << 3 << pendente;
    // Confirmed or not, a bag ceded to agency 4 is not for agency 3 to release, so the destination
    // is named.
    QTest::newRow("cedida a outra agencia")
        << L([](LinhaBolsa &l) { movimento(l, "02", "Cedido"); l.agencia = 4; l.confirmado = -1; }) << 3
        << QVariant("Cedido");
    QTest::newRow("descarte") << L([](LinhaBolsa &l) { movimento(l, "03", "Inutilização"); }) << 1
                              << QVariant("Inutilização");
    QTest::newRow("destino sem tipo") << L([](LinhaBolsa &l) { movimento(l, QVariant(), "Sem tipo"); }) << 1
                                      << QVariant("Sem tipo");
}

// Compares presence first, then the text, so that an unexpected empty result fails clearly and the
// optional is dereferenced only when it holds a value.
void tst_SituacaoBolsa::destinoDaLiberacao()
{
    QFETCH(LinhaBolsa, linha);
    QFETCH(int, agencia);
    QFETCH(QVariant, destino);
    const std::optional<QString> obtido = RegraBolsa::destinoLiberacao(linha, qint16(agencia));
    QCOMPARE(obtido.has_value(), !destino.isNull());
    if (obtido)
        QCOMPARE(*obtido, destino.toString());
}

// What a print of a bag as fit for use is refused by: the donation alone,
// whatever the bag's expiry, checks and movements.
void tst_SituacaoBolsa::recusaDaDoacao_data()
{
    QTest::addColumn<LinhaBolsa>("linha");
    QTest::addColumn<int>("codigo"); // -1: nothing refuses it
    const auto L = [](auto f) { return com(f); };
    const auto reagente = [](LinhaBolsa &l) { l.exameReagente = "Anti-HCV"; l.resultadoReagente = "POS"; };
    const auto pendente = [](LinhaBolsa &l) { l.examePendente = "Anti-HCV"; };
    QTest::newRow("liberada") << liberada() << -1;
    QTest::newRow("vencida") << L([](LinhaBolsa &l) { l.vencimento = hoje.addDays(-30); }) << -1;
    QTest::newRow("sem conferencias") << L([](LinhaBolsa &l) { l.conferencia1 = l.conferencia2 = 0; }) << -1;
    QTest::newRow("reagente") << L(reagente) << 9;
    // classifica() gives 3 for this same bag. Here the movement is ignored, so the reactive exam
    // is still reported.
    QTest::newRow("reagente transfundida")
        << L([&](LinhaBolsa &l) { reagente(l); movimento(l, "01", "Transfusão"); }) << 9;
    QTest::newRow("nao realizado") << L(pendente) << 13;
    QTest::newRow("nao realizado reservada")
        << L([&](LinhaBolsa &l) { pendente(l); movimento(l, "01", "Transfusão"); l.reserva = -1; }) << 13;
    // The cut-off applies to an exam not done in this function too, which is why it takes the date
    // as an argument.
    QTest::newRow("nao realizado antes do corte") << L([&](LinhaBolsa &l) { pendente(l); l.dataDoacao = corte; })
                                                  << -1;
    QTest::newRow("com causa") << L([](LinhaBolsa &l) { l.causaRejeicao = 1; }) << 9;
    // Same autologous exemption as in classifica(): the cause of the row above no longer refuses
    // the donation.
    QTest::newRow("com causa autologa") << L([](LinhaBolsa &l) { l.causaRejeicao = 1; l.categoria = autologa; })
                                        << -1;
    QTest::newRow("auto-excluida") << L([](LinhaBolsa &l) { l.autoExclusao = true; }) << 9;
    QTest::newRow("inutilizada") << L([](LinhaBolsa &l) { l.situacao = "Inutilizado"; }) << 9;
    QTest::newRow("recebida") << L([](LinhaBolsa &l) { l.propria = false; l.conferencia1 = l.conferencia2 = 0; })
                              << -1;
}

// An empty optional is mapped to -1, a value no expected phase in the table uses, so one integer
// comparison covers both "no refusal" and the wrong refusal.
void tst_SituacaoBolsa::recusaDaDoacao()
{
    QFETCH(LinhaBolsa, linha);
    QFETCH(int, codigo);
    const std::optional<FaseBolsa> recusa = RegraBolsa::recusaDaDoacao(linha, corte);
    QCOMPARE(recusa ? int(*recusa) : -1, codigo);
}

// The phase is handed to texto() directly, so this checks the formatting alone. The bag code is a
// string, which keeps the leading zeros of 0042.
void tst_SituacaoBolsa::textoDoStatus()
{
    // The description trimmed, the code as passed, a line feed, the word.
    QCOMPARE(RegraBolsa::texto(LIBERADA, liberada(), QStringLiteral("0042")),
             QStringLiteral("CONCENTRADO DE HEMÁCIAS [0042]\n(LIBERADA)"));
    // A reactive donation's refusal names the exam and its result.
    LinhaBolsa reagente = liberada();
    // The stray spaces, after the exam and before the result, must both disappear: "Anti-HCV " and
    // " POS" become "Anti-HCV: POS".
    reagente.exameReagente = QStringLiteral("Anti-HCV ");
    reagente.resultadoReagente = QStringLiteral(" POS");
    QCOMPARE(RegraBolsa::texto(REJEITADA, reagente, QStringLiteral("7")),
             QStringLiteral("CONCENTRADO DE HEMÁCIAS [7]\n(REJEITADA)\nAnti-HCV: POS"));
    // A held one names the exam not done.
    LinhaBolsa pendente = liberada();
    pendente.examePendente = QStringLiteral("Anti-HCV");
    QCOMPARE(RegraBolsa::texto(EXAME_NAO_REALIZADO, pendente, QStringLiteral("7")),
             QStringLiteral("CONCENTRADO DE HEMÁCIAS [7]\n(AGUARDANDO SOROLOGIA)\nExame Anti-HCV não realizado"));
}

// The phase column is an input, not a result: motivos() explains the phase it is given and does
// not work it out from the bag. Lists are compared in order, so the sequence of the reasons
// matters.
void tst_SituacaoBolsa::motivos_data()
{
    QTest::addColumn<LinhaBolsa>("linha");
    QTest::addColumn<int>("fase");
    QTest::addColumn<QStringList>("motivos");
    const auto L = [](auto f) { return com(f); };
    QTest::newRow("liberada") << liberada() << int(LIBERADA) << QStringList();
    // A cause without an exam result yields no reason line; the word REJEITADA stands alone.
    QTest::newRow("rejeitada sem resultado") << L([](LinhaBolsa &l) { l.causaRejeicao = 4; }) << int(REJEITADA)
                                             << QStringList();
    // When the full list is filled it is used as it is, and the single exam and result are not
    // added again: HBsAg appears once.
    QTest::newRow("cada resultado que rejeita")
        << L([](LinhaBolsa &l) { l.exameReagente = "HBsAg"; l.resultadoReagente = "POS";
                                 l.reagentes = QStringList{"HBsAg: POS", "Anti-HCV: INC"}; })
        << int(REJEITADA) << QStringList{"HBsAg: POS", "Anti-HCV: INC"};
    // With the list empty, the reason is built from the single exam and result, trimmed.
    QTest::newRow("só o primeiro lido")
        << L([](LinhaBolsa &l) { l.exameReagente = "HBsAg"; l.resultadoReagente = " POS"; }) << int(REJEITADA)
        << QStringList{"HBsAg: POS"};
    QTest::newRow("cada exame não realizado")
        << L([](LinhaBolsa &l) { l.examePendente = "HBsAg"; l.pendentes = QStringList{"HBsAg", "Anti-HCV"}; })
        << int(EXAME_NAO_REALIZADO) << QStringList{"Exame HBsAg não realizado", "Exame Anti-HCV não realizado"};
    // A serology not typed in yet explains everything else, so neither the pending exam nor the
    // missing checker is listed beside it.
    QTest::newRow("sorologia não digitada")
        << L([](LinhaBolsa &l) { l.fase = "Aguardando Sorologia"; l.digitador = 0; l.conferenteSorologia = 0;
                                 l.examePendente = "HBsAg"; })
        << int(AGUARDANDO_SOROLOGIA) << QStringList{"Sorologia não digitada"};
    // Once typed, both remaining obstacles are listed, the exam first and the sign-off second.
    QTest::newRow("digitada, exame não realizado e sem conferência")
        << L([](LinhaBolsa &l) { l.fase = "Aguardando conferência"; l.conferenteSorologia = 0;
                                 l.examePendente = "Anti-HCV"; })
        << int(AGUARDANDO_SOROLOGIA)
        << QStringList{"Exame Anti-HCV não realizado", "Conferência da sorologia não registrada"};
    QTest::newRow("digitada e conferida pelo mesmo")
        << L([](LinhaBolsa &l) { l.conferenteSorologia = l.digitador; }) << int(AGUARDANDO_SOROLOGIA)
        << QStringList{"Sorologia digitada e conferida pelo mesmo funcionário"};
    // Two missing checks become one sentence in the plural, not the two singular ones of the next
    // rows.
    QTest::newRow("sem as conferências da liberação")
        << L([](LinhaBolsa &l) { l.conferencia1 = l.conferencia2 = 0; }) << int(AGUARDANDO_LIBERACAO)
        << QStringList{"1ª e 2ª conferências da liberação não registradas"};
    QTest::newRow("sem a primeira") << L([](LinhaBolsa &l) { l.conferencia1 = 0; }) << int(AGUARDANDO_LIBERACAO)
                                    << QStringList{"1ª conferência da liberação não registrada"};
    QTest::newRow("sem a segunda") << L([](LinhaBolsa &l) { l.conferencia2 = 0; }) << int(AGUARDANDO_LIBERACAO)
                                   << QStringList{"2ª conferência da liberação não registrada"};
    // 5 and 5: nothing is missing, so the reason names the repeated person instead.
    QTest::newRow("as duas pelo mesmo") << L([](LinhaBolsa &l) { l.conferencia2 = l.conferencia1; })
                                        << int(AGUARDANDO_LIBERACAO)
                                        << QStringList{"1ª e 2ª conferências da liberação feitas pelo mesmo "
                                                       "funcionário"};
    QTest::newRow("vencida") << liberada() << int(VENCIDA) << QStringList();
}

// Checks the reasons on their own and again inside the status text. There the first line is
// description and code and the second the word, so mid(2) leaves the reasons, or an empty list
// when there are none.
void tst_SituacaoBolsa::motivos()
{
    QFETCH(LinhaBolsa, linha);
    QFETCH(int, fase);
    QFETCH(QStringList, motivos);
    QCOMPARE(RegraBolsa::motivos(FaseBolsa(fase), linha), motivos);
    // The text of the status holds them, a line each, after the word.
    QCOMPARE(RegraBolsa::texto(FaseBolsa(fase), linha, QStringLiteral("7")).split(QLatin1Char('\n')).mid(2), motivos);
}

// One donation from 2001 lacking its second check is tried with both kinds of cut-off. With the
// real date it is excused; with an invalid QDate the check is required and the bag waits for
// release.
void tst_SituacaoBolsa::semCorteNadaPoupado()
{
    // A cut-off the database did not give (no row) spares nothing, however
    // old the donation.
    const LinhaBolsa antiga = com([](LinhaBolsa &l) { l.dataDoacao = QDate(2001, 1, 1); l.conferencia2 = 0; });
    QVERIFY(!RegraBolsa::exigeConferencias(antiga, corte));
    QVERIFY(RegraBolsa::exigeConferencias(antiga, QDate()));
    QCOMPARE(RegraBolsa::classifica(antiga, 1, hoje, -1, QDate()), AGUARDANDO_LIBERACAO);
}

// Creates a main() without an application object, which is enough because these tests use no event
// loop. The .moc include must follow the class, since Q_OBJECT is used in a source file rather
// than a header.
QTEST_APPLESS_MAIN(tst_SituacaoBolsa)
#include "tst_SituacaoBolsa.moc"
