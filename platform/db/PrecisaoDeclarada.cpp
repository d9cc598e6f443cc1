#include "platform/db/PrecisaoDeclarada.h"

#include "platform/db/DbInternal.h"
#include "platform/db/LeituraDireta.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace PrecisaoDeclarada {

namespace {

/** One word of a statement as the engine reads it. */
struct Palavra
{
    enum Tipo { Nome, Simbolo, Valor, Parametro };
    Tipo tipo = Simbolo;
    QString texto;     ///< a name as the engine keeps it, a symbol's character
    bool aspas = false; ///< a quoted name: never a keyword
    int parametro = -1; ///< the '?''s place among the statement's values
};

// The words of sql; false when a literal, quoted name or comment is left
// open, and the text cannot be read for sure. A word starts where the one
// before ended, so a q before a quote there is the engine's other form of
// a literal (q'{…}'), never the end of a name.
bool palavras(const QString &sql, std::vector<Palavra> *saida)
{
    const qsizetype n = sql.size();
    int parametros = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype fim = sql.indexOf(QLatin1Char('\n'), i);
            i = fim < 0 ? n : fim + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype fim = sql.indexOf(QLatin1String("*/"), i + 2);
            if (fim < 0)
                return false;
            i = fim + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is the quote itself.
            QString texto;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        texto += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                texto += sql.at(j);
            }
            Palavra p;
            p.tipo = c == QLatin1Char('"') ? Palavra::Nome : Palavra::Valor;
            p.texto = texto;
            p.aspas = true;
            saida->push_back(p);
            i = j + 1;
        } else if (const qsizetype fimQ = DbInternal::fimDoLiteralQ(sql, i); fimQ > 0) {
            Palavra p;
            p.tipo = Palavra::Valor;
            p.texto = sql.mid(i + 3, fimQ - i - 5);
            p.aspas = true;
            saida->push_back(p);
            i = fimQ;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype fim = i + 1;
            while (fim < n && (sql.at(fim).isLetterOrNumber() || sql.at(fim) == QLatin1Char('_')
                               || sql.at(fim) == QLatin1Char('$')))
                ++fim;
            saida->push_back({Palavra::Nome, sql.mid(i, fim - i).toUpper()});
            i = fim;
        } else if (c.isDigit()) {
            qsizetype fim = i + 1;
            while (fim < n && (sql.at(fim).isLetterOrNumber() || sql.at(fim) == QLatin1Char('.')))
                ++fim;
            saida->push_back({Palavra::Valor, sql.mid(i, fim - i)});
            i = fim;
        } else if (c == QLatin1Char('?')) {
            Palavra p;
            p.tipo = Palavra::Parametro;
            p.texto = c;
            p.parametro = parametros++;
            saida->push_back(p);
            ++i;
        } else {
            saida->push_back({Palavra::Simbolo, QString(c)});
            ++i;
        }
    }
    return true;
}

/** Reads the words of one statement into where its values go. */
class Leitor
{
public:
    Leitor(const std::vector<Palavra> &p, QList<Destino> *destinos) : p(p), d(destinos) {}

    void le()
    {
        if (eh(0, "INSERT") && eh(1, "INTO")) {
            insercao(3, nome(2));
        } else if (eh(0, "UPDATE") && eh(1, "OR") && eh(2, "INSERT") && eh(3, "INTO")) {
            insercao(5, nome(4));
        } else if (eh(0, "UPDATE")) {
            const QString tabela = nome(1);
            for (size_t i = 2; i < p.size(); ++i) {
                if (eh(i, "SET")) {
                    atribuicoes(i + 1, tabela);
                    break;
                }
            }
        } else if (eh(0, "MERGE") && eh(1, "INTO")) {
            fusao(nome(2));
        } else if (eh(0, "EXECUTE") && eh(1, "BLOCK") && simbolo(2, '(')) {
            bloco(3);
        }
    }

private:
    bool eh(size_t i, const char *palavra) const
    {
        return i < p.size() && p[i].tipo == Palavra::Nome && !p[i].aspas && p[i].texto == QLatin1String(palavra);
    }
    bool simbolo(size_t i, char c) const
    {
        return i < p.size() && p[i].tipo == Palavra::Simbolo && p[i].texto == QLatin1Char(c);
    }
    QString nome(size_t i) const { return i < p.size() && p[i].tipo == Palavra::Nome ? p[i].texto : QString(); }
    // The '?' that is the whole of the words [de, ate), or -1.
    int soParametro(size_t de, size_t ate) const
    {
        return ate == de + 1 && p[de].tipo == Palavra::Parametro ? p[de].parametro : -1;
    }
    void destino(int parametro, const Destino &x)
    {
        if (parametro < 0)
            return;
        while (d->size() <= parametro)
            d->append(Destino());
        (*d)[parametro] = x;
    }
    Destino daColuna(const QString &tabela, const QString &coluna) const
    {
        Destino x;
        x.tabela = tabela;
        x.coluna = coluna;
        x.nome = coluna;
        return x;
    }

    // "(c1, c2…) VALUES (v1, v2…)" from i on; the column list may be absent
    // (nothing is known then), a value of several words is no '?' alone.
    size_t insercao(size_t i, const QString &tabela)
    {
        if (tabela.isEmpty())
            return i;
        QStringList colunas;
        if (simbolo(i, '(')) {
            for (++i; i < p.size() && !simbolo(i, ')'); ++i) {
                if (p[i].tipo == Palavra::Nome && !simbolo(i + 1, '.'))
                    colunas << p[i].texto;
            }
            ++i;
        }
        if (!eh(i, "VALUES") || !simbolo(i + 1, '('))
            return i;
        i += 2;
        int profundidade = 0;
        size_t inicio = i;
        int k = 0;
        for (; i < p.size(); ++i) {
            if (simbolo(i, '(')) {
                ++profundidade;
            } else if (profundidade > 0 && simbolo(i, ')')) {
                --profundidade;
            } else if (profundidade == 0 && (simbolo(i, ',') || simbolo(i, ')'))) {
                if (k < colunas.size())
                    destino(soParametro(inicio, i), daColuna(tabela, colunas.at(k)));
                ++k;
                inicio = i + 1;
                if (simbolo(i, ')'))
                    return i + 1;
            }
        }
        return i;
    }

    // "c1 = v1, c2 = v2…" from i on, up to the clause that ends the list.
    size_t atribuicoes(size_t i, const QString &tabela)
    {
        while (i < p.size()) {
            // The column, maybe qualified by the table or its alias.
            size_t igual = i;
            while (igual < p.size() && !simbolo(igual, '='))
                ++igual;
            if (igual >= p.size() || igual == i)
                return igual;
            const QString coluna = nome(igual - 1);
            int profundidade = 0;
            size_t j = igual + 1;
            for (; j < p.size(); ++j) {
                if (simbolo(j, '('))
                    ++profundidade;
                else if (simbolo(j, ')'))
                    --profundidade;
                if (profundidade < 0 || (profundidade == 0 && (simbolo(j, ',') || fimDaLista(j))))
                    break;
            }
            if (!coluna.isEmpty())
                destino(soParametro(igual + 1, j), daColuna(tabela, coluna));
            if (j >= p.size() || !simbolo(j, ','))
                return j;
            i = j + 1;
        }
        return i;
    }
    bool fimDaLista(size_t i) const
    {
        return simbolo(i, ';') || eh(i, "WHERE") || eh(i, "PLAN") || eh(i, "ORDER") || eh(i, "ROWS")
            || eh(i, "RETURNING") || eh(i, "WHEN");
    }

    // MERGE: each "THEN UPDATE SET …" and "THEN INSERT (…) VALUES (…)".
    void fusao(const QString &tabela)
    {
        for (size_t i = 3; i + 1 < p.size(); ++i) {
            if (!eh(i, "THEN"))
                continue;
            if (eh(i + 1, "UPDATE") && eh(i + 2, "SET"))
                i = atribuicoes(i + 3, tabela) - 1;
            else if (eh(i + 1, "INSERT"))
                i = insercao(i + 2, tabela) - 1;
        }
    }

    // "EXECUTE BLOCK (NOME tipo = ?, …)": each parameter's declared type.
    void bloco(size_t i)
    {
        while (i < p.size()) {
            const QString parametro = nome(i);
            if (parametro.isEmpty())
                return;
            size_t fim = i + 1;
            int profundidade = 0;
            for (; fim < p.size(); ++fim) {
                if (simbolo(fim, '('))
                    ++profundidade;
                else if (simbolo(fim, ')') && --profundidade < 0)
                    break;
                if (profundidade == 0 && (simbolo(fim, ',') || simbolo(fim, '=')))
                    break;
            }
            Destino x = tipo(i + 1, fim);
            x.nome = parametro;
            if (simbolo(fim, '=')) {
                destino(soParametro(fim + 1, fim + 2), x);
                fim += 2;
            }
            if (!simbolo(fim, ','))
                return;
            i = fim + 1;
        }
    }
    // The type the words [de, ate) declare.
    Destino tipo(size_t de, size_t ate) const
    {
        Destino x;
        if ((eh(de, "NUMERIC") || eh(de, "DECIMAL")) && simbolo(de + 1, '(') && de + 2 < ate
            && p[de + 2].tipo == Palavra::Valor) {
            x.digitos = p[de + 2].texto.toInt();
        } else if (eh(de, "TYPE") && eh(de + 1, "OF") && eh(de + 2, "COLUMN") && simbolo(de + 4, '.')) {
            x.tabela = nome(de + 3);
            x.coluna = nome(de + 5);
        } else if (eh(de, "TYPE") && eh(de + 1, "OF")) {
            x.dominio = nome(de + 2);
        } else if (de + 1 == ate || (de + 1 < ate && eh(de + 1, "NOT"))) {
            // A single name: a domain, or a type of the engine's that no
            // domain is named after.
            x.dominio = nome(de);
        }
        return x;
    }

    const std::vector<Palavra> &p;
    QList<Destino> *d;
};

// The digits declared by one database's NUMERIC/DECIMAL columns and domains.
struct Declarados
{
    QHash<QString, int> colunas; // "TABELA.COLUNA"
    QHash<QString, int> dominios;
    quint64 estrutura = 0; // PreparadosDaConexao::mudancasDeEstrutura() when read
    qint64 lidoEm = 0;     // steady clock, ms
};

// As the kept statements: another program's change of the structure is
// learned within a minute.
constexpr qint64 kVidaMs = 60 * 1000;

qint64 agoraMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex gMutex;
QHash<QString, std::shared_ptr<const Declarados>> gDeclarados; // by database

QString chaveDaColuna(const QString &tabela, const QString &coluna)
{
    return tabela + QLatin1Char('.') + coluna;
}

std::shared_ptr<const Declarados> le(unsigned int banco, unsigned int transacao)
{
    auto r = std::make_shared<Declarados>();
    r->estrutura = PreparadosDaConexao::mudancasDeEstrutura();
    r->lidoEm = agoraMs();
    // Stored in a whole number (7 SMALLINT, 8 INTEGER, 16 BIGINT) as a
    // NUMERIC (1) or DECIMAL (2); a domain, system or not, named by its
    // columns through RDB$FIELD_SOURCE, and a site's own by its name.
    static const QString texto = QStringLiteral(
        "SELECT TRIM(C.RDB$RELATION_NAME), TRIM(C.RDB$FIELD_NAME), F.RDB$FIELD_PRECISION "
        "FROM RDB$RELATION_FIELDS C JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = C.RDB$FIELD_SOURCE "
        "WHERE F.RDB$FIELD_TYPE IN (7, 8, 16) AND F.RDB$FIELD_SUB_TYPE IN (1, 2) AND F.RDB$FIELD_PRECISION > 0 "
        "UNION ALL SELECT '', TRIM(F.RDB$FIELD_NAME), F.RDB$FIELD_PRECISION FROM RDB$FIELDS F "
        "WHERE F.RDB$FIELD_TYPE IN (7, 8, 16) AND F.RDB$FIELD_SUB_TYPE IN (1, 2) AND F.RDB$FIELD_PRECISION > 0 "
        "AND COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$'");
    LeituraDireta l(banco, transacao);
    QList<DbInternal::ColumnInfo> colunas;
    if (!l.prepara(texto, &colunas) || !l.executa({}))
        return nullptr;
    while (l.proxima()) {
        const QString tabela = l.valor(0).toString();
        const int digitos = l.valor(2).toInt();
        if (tabela.isEmpty())
            r->dominios.insert(l.valor(1).toString(), digitos);
        else
            r->colunas.insert(chaveDaColuna(tabela, l.valor(1).toString()), digitos);
    }
    if (l.falhou())
        return nullptr;
    return r;
}

} // namespace

QList<Destino> destinos(const QString &sql)
{
    std::vector<Palavra> p;
    QList<Destino> d;
    if (palavras(sql, &p))
        Leitor(p, &d).le();
    return d;
}

int digitos(const QString &chave, unsigned int banco, unsigned int transacao, const Destino &d)
{
    if (d.digitos > 0)
        return d.digitos;
    if (!d.conhecido() || chave.isEmpty())
        return 0;
    std::shared_ptr<const Declarados> conhecidos;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        conhecidos = gDeclarados.value(chave);
    }
    if (!conhecidos || conhecidos->estrutura != PreparadosDaConexao::mudancasDeEstrutura()
        || agoraMs() - conhecidos->lidoEm > kVidaMs) {
        // Read with the lock released: another thread's reads go on meanwhile.
        conhecidos = le(banco, transacao);
        if (!conhecidos)
            return 0;
        std::lock_guard<std::mutex> lock(gMutex);
        auto &guardados = gDeclarados[chave];
        if (!guardados || guardados->lidoEm < conhecidos->lidoEm)
            guardados = conhecidos;
    }
    if (!d.coluna.isEmpty())
        return conhecidos->colunas.value(chaveDaColuna(d.tabela, d.coluna));
    return conhecidos->dominios.value(d.dominio);
}

} // namespace PrecisaoDeclarada
