#include "production/GeraComponentes.h"

#include "controls/Funcoes.h"
#include "donation/AutoExclusao.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "registers/ComponenteSanguineo.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace Producao {

namespace {

const QString Hemacias = QStringLiteral("HEMÁCIAS");

// The units as the processing window names their weights.
const QString UnidadeSangue = QStringLiteral("Sangue Total");
const QString UnidadeHemacias = QStringLiteral("Concentrado de Hemácias");
const QString UnidadePlaquetas = QStringLiteral("Concentrado de Plaquetas");
const QString UnidadeCrio = QStringLiteral("Crioprecipitado");

// A unit the processing announces (%1) that no register component takes.
const QString SemComponente = QStringLiteral(
    "Nenhum componente do cadastro de Componente Sanguíneo corresponde à unidade %1!\nO processamento não foi "
    "gravado. Acerte a descrição ou a sigla do componente no cadastro.");

// A unit the processing announces (%1) that several register components
// (%2) would take: each would be stored, one bag counted twice in stock.
const QString MaisDeUmComponente = QStringLiteral(
    "A unidade %1 corresponde a mais de um componente do cadastro de Componente Sanguíneo (%2)!\nO processamento "
    "não foi gravado. Acerte a descrição ou a sigla dos componentes no cadastro para que um só corresponda à "
    "unidade.");

bool deAferese(const QString &sigla)
{
    const QString s = sigla.trimmed().toUpper();
    return s.startsWith(QLatin1String("PQAF")) || s.startsWith(QLatin1String("PLAF"))
        || s.startsWith(QLatin1String("SC")) || s == QLatin1String("CPH");
}

struct Gerador
{
    const Entrada &e;
    const QMap<int, QList<int>> &porComponente;
    QList<Comando> *saida;
    QString *erro;

    // Inserts or updates the component's rows so that it has `unidades` of
    // weight w, deleting any beyond them. A weight not given keeps nothing:
    // a component without weight would get a negative volume.
    bool mantem(const Componente &c, double w, int unidades = 1)
    {
        if (w <= 0)
            return descarta(c);
        if (c.densidade <= 0) {
            *erro = QStringLiteral("Densidade não cadastrada para o componente!\n") + c.descricao;
            return false;
        }
        // A volume only from what a component and its bag can be: a density
        // or a bag stored before the register held them to it would give a
        // volume of a fraction of a millilitre, or below zero.
        if (!ComponenteSanguineo::densidadePossivel(c.densidade)) {
            *erro = QStringLiteral("A densidade do componente %1 no cadastro de Componente Sanguíneo (%2 g/mL) não é a "
                                   "de um componente sanguíneo (de %3 a %4 g/mL)!\nO processamento não foi gravado. "
                                   "Acerte a densidade no cadastro.")
                        .arg(c.descricao, TextoNumero(c.densidade), TextoNumero(ComponenteSanguineo::DensidadeMinima, 3),
                             TextoNumero(ComponenteSanguineo::DensidadeMaxima, 3));
            return false;
        }
        if (w <= c.pesoBolsaVazia) {
            *erro = QStringLiteral("O peso de %1 (%2 g) não é maior que o da bolsa vazia do componente no cadastro "
                                   "de Componente Sanguíneo (%3 g)!\nO processamento não foi gravado. Confira o peso "
                                   "digitado e o Peso Bolsa Vazia do componente.")
                        .arg(c.descricao, TextoNumero(w), TextoNumero(c.pesoBolsaVazia));
            return false;
        }
        double volume = (w - c.pesoBolsaVazia) / c.densidade;
        if (e.aferese && e.unidades > 0)
            volume /= e.unidades;
        const bool tresDias = e.validade3Dias && c.descricao.contains(QStringLiteral("PLAQUETAS"));
        QDate vencimento = e.dataDoacao.addDays(tresDias ? 3 : c.prazoValidade);
        if (e.vencimentoBolsa.isValid() && vencimento > e.vencimentoBolsa)
            vencimento = e.vencimentoBolsa;
        const QList<int> linhas = porComponente.value(c.codigo);
        for (int i = 0; i < std::max(unidades, int(linhas.size())); ++i) {
            Comando cmd;
            cmd.componente = c.codigo;
            cmd.descricao = c.descricao;
            cmd.volume = volume;
            cmd.vencimento = vencimento;
            if (i >= linhas.size()) {
                cmd.tipo = Comando::Insere;
            } else {
                cmd.estoque = linhas.at(i);
                cmd.tipo = i < unidades ? Comando::Atualiza : Comando::Exclui;
            }
            saida->append(cmd);
        }
        return true;
    }

    bool descarta(const Componente &c)
    {
        for (int codigo : porComponente.value(c.codigo)) {
            Comando cmd;
            cmd.tipo = Comando::Exclui;
            cmd.estoque = codigo;
            cmd.componente = c.codigo;
            cmd.descricao = c.descricao;
            saida->append(cmd);
        }
        return true;
    }

    // The unit of a whole-blood bag a register component takes and its
    // weight; no unit when it takes none.
    struct Tomada
    {
        QString unidade;
        double peso = 0;
    };

    Tomada daBolsaInteira(const Componente &c) const
    {
        if (c.descricao.contains(QStringLiteral("SANGUE")))
            return {UnidadeSangue, e.sangueTotal};
        return {};
    }

    Tomada fracionado(const Componente &c) const
    {
        const QString &d = c.descricao;
        const int n = e.unidades;
        if (d.contains(Hemacias))
            return {UnidadeHemacias, e.hemacias};
        if (n < 2)
            return {};
        if (d.contains(QStringLiteral("PLASMA"))) {
            // The type names the component by its abbreviation or a word of
            // its description; an empty type would match every plasma.
            const QString tipo = tipoPlasma();
            if (!tipo.isEmpty() && (c.sigla.trimmed().toUpper() == tipo || d.contains(tipo)))
                return {unidadePlasma(), e.plasmaPos > 0 ? e.plasmaPos : e.plasmaPre};
            return {};
        }
        if (n < 3)
            return {};
        if (d.contains(QStringLiteral("PLAQUETAS")) && e.plaquetas > 0)
            return {UnidadePlaquetas, e.plaquetas};
        if (d.contains(QStringLiteral("CRIOPRECIPITADO")) && e.crio > 0)
            return {UnidadeCrio, e.crio};
        return {};
    }

    // Whether the component is the unit's own rather than one made from it
    // later (washed, irradiated, pooled…): its description is the unit's
    // name, whatever the case, accents or spacing the register writes it
    // in; a plasma's abbreviation is the type chosen.
    bool propria(const Componente &c, const QString &unidade) const
    {
        if (NomeComparavel(c.descricao) == NomeComparavel(unidade))
            return true;
        return unidade == unidadePlasma() && !tipoPlasma().isEmpty() && c.sigla.trimmed().toUpper() == tipoPlasma();
    }

    QString tipoPlasma() const { return e.plasmaTipo.trimmed().toUpper(); }

    QString unidadePlasma() const
    {
        const QString tipo = tipoPlasma();
        return tipo.isEmpty() ? QStringLiteral("Plasma") : QStringLiteral("Plasma ") + tipo;
    }

    // The units a fractionated bag yields by its weights and count: every
    // one is a unit the processing announces and must reach the stock.
    QStringList produzidas() const
    {
        QStringList u{UnidadeHemacias};
        if (e.unidades >= 2 && (e.plasmaPos > 0 || e.plasmaPre > 0))
            u << unidadePlasma();
        if (e.unidades >= 3 && e.plaquetas > 0)
            u << UnidadePlaquetas;
        if (e.unidades >= 3 && e.crio > 0)
            u << UnidadeCrio;
        return u;
    }
};

} // namespace

bool GeraComponentes(const QList<Componente> &registro, const QList<Estoque> &existentes, const Entrada &entrada,
                     QList<Comando> *comandos, QString *erro)
{
    comandos->clear();
    QString semErro;
    if (!erro)
        erro = &semErro;
    if (!entrada.dataDoacao.isValid()) {
        *erro = QStringLiteral("Data da doação não informada!");
        return false;
    }
    QList<Componente> ordem = registro;
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const Componente &a, const Componente &b) { return a.codigo < b.codigo; });
    QMap<int, QList<int>> porComponente;
    for (const Estoque &s : existentes)
        porComponente[s.componente].append(s.codigo);
    for (QList<int> &l : porComponente)
        std::sort(l.begin(), l.end());

    QList<Comando> saida;
    Gerador g{entrada, porComponente, &saida, erro};

    if (entrada.aferese) {
        const QString sigla = entrada.siglaAferese.trimmed();
        if (sigla.isEmpty()) {
            *erro = QStringLiteral("Componente de aférese não cadastrado!");
            return false;
        }
        const auto alvo = std::find_if(ordem.cbegin(), ordem.cend(),
                                       [&](const Componente &c) { return c.sigla.trimmed() == sigla; });
        if (alvo == ordem.cend())
            return true;
        // Rows of another component (a kind changed since) go; the chosen
        // one keeps its rows, one per unit.
        for (const Componente &c : std::as_const(ordem)) {
            const bool ok = c.codigo == alvo->codigo ? g.mantem(c, entrada.aferesePeso, entrada.unidades == 2 ? 2 : 1)
                                                     : g.descarta(c);
            if (!ok)
                return false;
        }
        *comandos = saida;
        return true;
    }

    const bool inteira = entrada.hemacias <= 0
        && (entrada.divisao == QLatin1String("Simples") || entrada.encerrando);
    if (!inteira && entrada.hemacias <= 0)
        return true;
    // The unit each register component would take. Apheresis and stem-cell
    // components share words with whole-blood ones ("PLAQUETAS POR AFÉRESE")
    // but never come from a whole-blood bag.
    QList<Gerador::Tomada> tomadas;
    QMap<QString, QList<int>> candidatos; // unit -> positions in ordem
    for (const Componente &c : std::as_const(ordem)) {
        const Gerador::Tomada t = deAferese(c.sigla) ? Gerador::Tomada{}
                                  : inteira           ? g.daBolsaInteira(c)
                                                      : g.fracionado(c);
        if (!t.unidade.isEmpty() && t.peso > 0)
            candidatos[t.unidade] << int(tomadas.size());
        tomadas << t;
    }
    // Each unit announced is one bag: a unit no register component takes
    // would be lost, one that several take would be stored twice. Of several,
    // the unit's own takes it (a site registers what it makes from it later,
    // as washed or irradiated red cells, besides); with none its own, or two
    // equally so, it is the register's to settle, never a guess made here.
    const QStringList esperadas = inteira ? (entrada.sangueTotal > 0 ? QStringList{UnidadeSangue} : QStringList{})
                                          : g.produzidas();
    const auto nomes = [&ordem](const QList<int> &posicoes) {
        QStringList l;
        for (int i : posicoes)
            l << QStringLiteral("%1 - %2").arg(ordem.at(i).codigo).arg(ordem.at(i).descricao);
        return l.join(QStringLiteral(", "));
    };
    QList<int> escolhidos;
    for (const QString &unidade : esperadas) {
        const QList<int> todos = candidatos.value(unidade);
        if (todos.isEmpty()) {
            *erro = SemComponente.arg(unidade);
            return false;
        }
        QList<int> proprios;
        for (int i : todos)
            if (g.propria(ordem.at(i), unidade))
                proprios << i;
        if (todos.size() > 1 && proprios.size() != 1) {
            *erro = MaisDeUmComponente.arg(unidade, nomes(proprios.isEmpty() ? todos : proprios));
            return false;
        }
        escolhidos << (todos.size() == 1 ? todos.first() : proprios.first());
    }
    for (int i = 0; i < ordem.size(); ++i) {
        const bool ok = escolhidos.contains(i) ? g.mantem(ordem.at(i), tomadas.at(i).peso) : g.descarta(ordem.at(i));
        if (!ok)
            return false;
    }
    *comandos = saida;
    return true;
}

bool GravaComponentes(DbConnection &conexao, int doacao, Entrada entrada, QString *erro)
{
    QList<Componente> registro;
    RecordsetPtr rs = conexao.openRecordset(
        QStringLiteral("SELECT CODIGO, DESCRICAO, SIGLA, DENSIDADE, PESO_BOLSA_VAZIA, PRAZO_VALIDADE "
                       "FROM COMPONENTE_SANGUINEO WHERE CODIGO>0 ORDER BY CODIGO"));
    if (!rs) {
        *erro = conexao.lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        Componente c;
        c.codigo = rs->value(0).toInt();
        c.descricao = rs->value(1).toString();
        c.sigla = rs->value(2).toString();
        c.densidade = rs->value(3).toDouble();
        c.pesoBolsaVazia = rs->value(4).toDouble();
        c.prazoValidade = rs->value(5).toInt();
        registro.append(c);
    }
    QList<Estoque> existentes;
    // Sorted as an expression: ordered by the key itself, Firebird walks the
    // whole primary-key index of the stock instead of the donation's rows.
    rs = conexao.openRecordset(
        QStringLiteral("SELECT CODIGO, COMPONENTE_SANGUINEO FROM BOLSA_ESTOQUE WHERE DOACAO=? ORDER BY CODIGO + 0"),
        {doacao});
    if (!rs) {
        *erro = conexao.lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        existentes.append({rs->value(0).toInt(), rs->value(1).toInt()});
    rs = conexao.openRecordset(QStringLiteral("SELECT BOLSA.VENCIMENTO FROM COLETA INNER JOIN BOLSA ON "
                                              "COLETA.BOLSA=BOLSA.CODIGO WHERE COLETA.DOACAO=?"),
                               {doacao});
    if (!rs) {
        *erro = conexao.lastError();
        return false;
    }
    entrada.vencimentoBolsa = rs->Eof() ? QDate() : (rs->MoveFirst(), rs->value(0).toDate());

    QList<Comando> comandos;
    if (!GeraComponentes(registro, existentes, entrada, &comandos, erro))
        return false;
    for (const Comando &c : std::as_const(comandos)) {
        bool ok = false;
        int linhas = 0;
        switch (c.tipo) {
        case Comando::Insere:
            ok = conexao.Execute(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (DOACAO,COMPONENTE_SANGUINEO,VOLUME,"
                                                "VENCIMENTO) VALUES (?,?,?,?)"),
                                 {doacao, c.componente, c.volume, c.vencimento});
            break;
        case Comando::Atualiza:
            ok = conexao.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=?, VENCIMENTO=? WHERE CODIGO=?"),
                                 {c.volume, c.vencimento, c.estoque});
            break;
        case Comando::Exclui:
            // A released or moved component stays: its label and checks are
            // in use. Tested in the statement itself, inside the save's
            // transaction, so a check recorded meanwhile is seen.
            ok = conexao.Execute(
                     QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE CODIGO=? AND COALESCE(CONFERENCIA1,0)<=0 AND "
                                    "COALESCE(CONFERENCIA2,0)<=0 AND NOT EXISTS (SELECT 1 FROM "
                                    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE WHERE BM_BE.BOLSA_ESTOQUE=?)"),
                     {c.estoque, c.estoque}, &linhas)
                && linhas == 1;
            break;
        }
        if (!ok) {
            *erro = QString::fromUtf8(FalhaEstoque) + QLatin1Char('\n') + c.descricao;
            return false;
        }
    }
    if (!AutoExclusao::marcaComponentes(conexao, doacao)) {
        *erro = QString::fromUtf8(FalhaEstoque);
        return false;
    }
    return true;
}

} // namespace Producao
