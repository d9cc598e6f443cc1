#include "tools/EscritasDoPrograma.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace EscritasDoPrograma {

namespace {

const QString kInicio = QStringLiteral("-- Escritas do programa (tools/zelbo-escritas --grava): início");
const QString kFim = QStringLiteral("-- Escritas do programa: fim");

/** Folders that are no desk's program. */
const QStringList kFora = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("tools"),
                           QStringLiteral("build"), QStringLiteral("db"), QStringLiteral("docs"),
                           QStringLiteral("scripts")};

/** A string literal of the text, where it starts and ends there. */
struct Literal
{
    qsizetype inicio;
    qsizetype fim; ///< just after its closing quote
    QString texto;
};

/** The text without comments (each comment a blank), and its literals. */
struct Fonte
{
    QString nome;
    QString codigo;
    QList<Literal> literais;
    QList<int> fraseDoLiteral; ///< each literal's statement in frases
    QList<qsizetype> inicioDaFrase; ///< where each statement's first literal starts
    /** Literals joined as the code joins them ("a" "b", QStringLiteral("a")
     *  + QStringLiteral("b")): a statement each. */
    QStringList frases;
};

Fonte le(const QString &nome, const QString &texto)
{
    Fonte f;
    f.nome = nome;
    f.codigo = texto;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = texto[i];
        if (c == QLatin1Char('/') && i + 1 < n && texto[i + 1] == QLatin1Char('/')) {
            while (i < n && texto[i] != QLatin1Char('\n'))
                f.codigo[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && texto[i + 1] == QLatin1Char('*')) {
            const qsizetype fim = texto.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype ate = fim < 0 ? n : fim + 2;
            for (; i < ate; ++i)
                if (texto[i] != QLatin1Char('\n'))
                    f.codigo[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('\'')) {
            // A character literal ('"' among them).
            ++i;
            while (i < n && texto[i] != QLatin1Char('\'')) {
                if (texto[i] == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('"')) {
            const bool cru = i > 0 && texto[i - 1] == QLatin1Char('R');
            Literal l;
            l.inicio = i;
            if (cru) {
                const qsizetype abre = texto.indexOf(QLatin1Char('('), i);
                const QString fecha = QLatin1Char(')') + texto.mid(i + 1, abre - i - 1) + QLatin1Char('"');
                const qsizetype fim = texto.indexOf(fecha, abre);
                l.texto = texto.mid(abre + 1, fim - abre - 1);
                i = fim + fecha.size();
            } else {
                ++i;
                while (i < n && texto[i] != QLatin1Char('"')) {
                    if (texto[i] == QLatin1Char('\\')) {
                        l.texto += texto[i + 1] == QLatin1Char('n') ? QStringLiteral(" ") : QString(texto[i + 1]);
                        i += 2;
                        continue;
                    }
                    l.texto += texto[i++];
                }
                ++i;
            }
            l.fim = i;
            f.literais << l;
        } else {
            ++i;
        }
    }
    static const QRegularExpression junta(QStringLiteral(
        R"re(^[\s()+]*(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromUtf8|QString::fromLatin1|u8?)[\s()+]*)?$)re"));
    QString frase;
    for (qsizetype k = 0; k < f.literais.size(); ++k) {
        if (k == 0)
            f.inicioDaFrase << f.literais[k].inicio;
        if (k > 0) {
            const Literal &antes = f.literais[k - 1];
            const QString entre = f.codigo.mid(antes.fim, f.literais[k].inicio - antes.fim);
            if (!junta.match(entre).hasMatch()) {
                f.frases << frase;
                f.inicioDaFrase << f.literais[k].inicio;
                frase.clear();
            }
        }
        frase += f.literais[k].texto;
        f.fraseDoLiteral << int(f.frases.size());
    }
    if (!f.literais.isEmpty())
        f.frases << frase;
    return f;
}

/** Whether nome is one plain identifier of the database. */
bool identificador(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(nome).hasMatch();
}

/** The columns the SET list at the start of texto assigns, up to its
 *  WHERE, RETURNING or end; "%" for one the code fills in. */
QStringList colunasDoSet(const QString &texto)
{
    static const QRegularExpression atribui(QStringLiteral(R"re(^\s*(?:\w+\.)?("?[\w$]+"?)\s*=)re"));
    static const QRegularExpression fim(QStringLiteral(R"re((?:WHERE|RETURNING)\b)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList colunas;
    int nivel = 0;
    bool emTexto = false;
    QString item;
    const auto fecha = [&] {
        const auto m = atribui.match(item);
        if (m.hasMatch())
            colunas << m.captured(1).remove(QLatin1Char('"'));
        else if (!item.trimmed().isEmpty())
            colunas << QStringLiteral("%");
        item.clear();
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\''))
            emTexto = !emTexto;
        if (!emTexto && nivel == 0) {
            if (c == QLatin1Char(';'))
                break;
            const bool inicioDePalavra = i == 0 || !(texto[i - 1].isLetterOrNumber() || texto[i - 1] == QLatin1Char('_'));
            if (inicioDePalavra && fim.match(texto, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
                break;
            if (c == QLatin1Char(',')) {
                fecha();
                continue;
            }
        }
        if (!emTexto && c == QLatin1Char('('))
            ++nivel;
        if (!emTexto && c == QLatin1Char(')'))
            --nivel;
        item += c;
    }
    fecha();
    return colunas;
}

/** The statement whose literal starts at or after posicao (empty when none). */
QString fraseEm(const Fonte &f, qsizetype posicao)
{
    for (qsizetype k = 0; k < f.literais.size(); ++k)
        if (f.literais[k].inicio >= posicao)
            return f.frases.value(f.fraseDoLiteral[k]);
    return {};
}

/** The functions of a file, by where each body starts and ends (a
 *  namespace's braces are no body). */
QList<std::pair<qsizetype, qsizetype>> corpos(const QString &codigo)
{
    static const QRegularExpression espaco(QStringLiteral(R"re(\bnamespace\s*\w*\s*$)re"));
    QList<std::pair<qsizetype, qsizetype>> lista;
    QList<bool> transparente;
    int nivel = 0;
    qsizetype inicio = 0;
    bool emTexto = false;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar c = codigo[i];
        if (c == QLatin1Char('"') && (i == 0 || codigo[i - 1] != QLatin1Char('\\')))
            emTexto = !emTexto;
        if (emTexto)
            continue;
        if (c == QLatin1Char('{')) {
            const bool ns = espaco.match(codigo.mid(qMax<qsizetype>(0, i - 40), qMin<qsizetype>(i, 40))).hasMatch();
            transparente << ns;
            if (ns)
                continue;
            if (nivel++ == 0)
                inicio = i;
        } else if (c == QLatin1Char('}') && !transparente.isEmpty()) {
            const bool ns = transparente.takeLast();
            if (ns)
                continue;
            if (--nivel == 0)
                lista << std::pair(inicio, i + 1);
        }
    }
    return lista;
}

QStringList capturas(const QString &texto, const QRegularExpression &re, int grupo = 1)
{
    QStringList lista;
    for (auto it = re.globalMatch(texto); it.hasNext();)
        lista << it.next().captured(grupo).toUpper();
    return lista;
}

} // namespace

Escritas le(const QString &pasta, QString *erro)
{
    Escritas e;
    QStringList erros;
    QList<Fonte> fontes;
    const QDir raiz(QFileInfo(pasta).absoluteFilePath());
    for (const QString &sub : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (kFora.contains(sub) || sub.startsWith(QLatin1Char('.')) || sub.startsWith(QLatin1String("build")))
            continue;
        QDirIterator it(raiz.filePath(sub), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) {
                erros << QStringLiteral("não foi possível ler %1").arg(caminho);
                continue;
            }
            fontes << le(raiz.relativeFilePath(caminho), QString::fromUtf8(f.readAll()));
        }
    }
    std::sort(fontes.begin(), fontes.end(), [](const Fonte &a, const Fonte &b) { return a.nome < b.nome; });

    static const QRegularExpression updateOrInsert(
        QStringLiteral(R"re(\bUPDATE\s+OR\s+INSERT\s+INTO\s+("?[\w$%]+"?)\s*\(([^)]*)\))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(
        QStringLiteral(R"re(\bUPDATE\s+(?!OR\s)("?[\w$%]+"?)(?:\s+(?!SET\b)\w+)?\s+SET\s)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression apaga(QStringLiteral(R"re(\bDELETE\s+FROM\b\s*("?[\w$%]*"?))re"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tabelaDepois(QStringLiteral(R"re(\bUPDATE(?:\s+OR\s+INSERT\s+INTO)?\s+$)re"));
    static const QRegularExpression trava(
        QStringLiteral(R"re(^\s*SELECT\s+([\w.,\s]+?)\s+FROM\s+(\w+)\b[^()]*\bWITH\s+LOCK\s*$)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression merge(QStringLiteral(R"re(\bMERGE\s+INTO\b)re"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sozinha(
        QStringLiteral(R"re(^\s*SELECT\s+[^()]*?\s+FROM\s+(\w+)\s*(?:(?:WHERE|ORDER)\b[^()]*)?$)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression escrita(QStringLiteral(R"re(\bEscrita\s+(\w+)\s*\(\s*QStringLiteral\("(\w+)"\))re"));
    static const QRegularExpression par(
        QStringLiteral(R"re(\{\s*QStringLiteral\("(\w+)"\)\s*,\s*QStringLiteral\("(\w+)"\))re"));
    static const QRegularExpression listaDeColunas(QStringLiteral(R"re(const\s+char\s*\*\s*const\s+(\w+)\[\]\s*=\s*\{([^}]*)\})re"));
    static const QRegularExpression nomeSimples(QStringLiteral(R"re((?<![\w(])"([A-Z][A-Z0-9_]*)")re"));
    static const QRegularExpression tabelaDoCadastro(QStringLiteral(R"re(\.tabela\s*=\s*QStringLiteral\("(\w+)"\))re"));
    static const QRegularExpression tabelaDoCadastroDaLista(QStringLiteral(R"re(\.tabela\s*=\s*(?!QStringLiteral)\w+\s*;)re"));
    static const QRegularExpression tabelaDaUniao(QStringLiteral(R"re(\bUniao\s+\w+\s*\{\s*QStringLiteral\("(\w+)"\))re"));
    static const QRegularExpression gravaConjunto(QStringLiteral(R"re((?:->|\.)UpdateBatch\s*\()re"));
    static const QRegularExpression nomeDeEscrita(QStringLiteral(
        R"re((?:\bliga\s*\([^;]*?,|\bcriaCampo\s*\([^,;]*,|\bsetValue\s*\(|\bnomeia\s*\(|\bFields\s*\()\s*(?:QStringLiteral|QLatin1String)?\(?\s*"(\w+)"\s*\)?\s*\)?\s*(\.setValue)?)re"));
    static const QRegularExpression abertura(QStringLiteral(
        R"re(([\w.>-]+)\s*=\s*[^;{}]*?\b(?:rsOpen|openRecordset|Recordset::open|abre)\s*\(\s*(?:QStringLiteral\s*\(\s*)?("|\w+))re"));
    static const QRegularExpression passagem(QStringLiteral(R"re(([\w.>-]+)\s*=\s*\*?\s*([\w.>-]+)\s*;)re"));
    static const QRegularExpression escritaNoConjunto(QStringLiteral(
        R"re(\b([\w.>-]+?)\s*(?:->|\.)\s*(?:setValue|UpdateBatch|Fields\s*\([^;]*?\)\s*\.\s*setValue)\s*\(|\bsetRecordset\s*\(\s*([\w.>-]+)\s*\))re"));

    QMap<QString, QSet<QString>> travadas; // table -> columns a lock of it reads
    QSet<QString> tabelasDosCadastros;
    QSet<QString> gruposComCadastro;
    bool cadastroApaga = false;
    for (const Fonte &f : fontes) {
        const QString grupo = f.nome.section(QLatin1Char('/'), 0, 0);
        auto tabelas = capturas(f.codigo, tabelaDoCadastro);
        // A window of several registers takes its table from a list of its
        // own: the names that list keeps.
        if (!f.nome.startsWith(QLatin1String("platform/")) && tabelaDoCadastroDaLista.match(f.codigo).hasMatch())
            tabelas += capturas(f.codigo, nomeSimples);
        if (!tabelas.isEmpty()) {
            tabelasDosCadastros.unite(QSet<QString>(tabelas.begin(), tabelas.end()));
            gruposComCadastro << grupo;
        }
    }

    for (const Fonte &f : fontes) {
        const QString grupo = f.nome.section(QLatin1Char('/'), 0, 0);
        // The generic writers themselves: what they write is read where
        // they are used.
        const bool generico = f.nome == QLatin1String("platform/db/Recordset.cpp")
                              || f.nome == QLatin1String("platform/db/GuardaDoLido.cpp");
        bool updateDinamico = false;
        bool setDinamico = false;
        QString tabelaDoSetDinamico;
        qsizetype ondeSetDinamico = 0;
        bool apagaDinamico = false;
        for (qsizetype n = 0; n < f.frases.size(); ++n) {
            const QString &frase = f.frases[n];
            if (merge.match(frase).hasMatch() && !generico && !f.nome.startsWith(QLatin1String("platform/db/")))
                erros << QStringLiteral("%1: MERGE não é lido: %2").arg(f.nome, frase.simplified());
            for (auto it = updateOrInsert.globalMatch(frase); it.hasNext();) {
                const auto m = it.next();
                const QString tabela = m.captured(1).remove(QLatin1Char('"')).toUpper();
                for (const QString &c : m.captured(2).split(QLatin1Char(','))) {
                    const QString coluna = c.trimmed().remove(QLatin1Char('"')).toUpper();
                    if (identificador(tabela) && identificador(coluna))
                        e.colunas[tabela] << coluna;
                    else if (!generico)
                        erros << QStringLiteral("%1: UPDATE OR INSERT sem tabela ou coluna escrita: %2")
                                     .arg(f.nome, frase.simplified());
                }
            }
            for (auto it = update.globalMatch(frase); it.hasNext();) {
                const auto m = it.next();
                const QString tabela = m.captured(1).remove(QLatin1Char('"')).toUpper();
                QStringList colunas = colunasDoSet(frase.mid(m.capturedEnd()));
                if (!identificador(tabela)) {
                    updateDinamico = true;
                    continue;
                }
                // A SET list the code adds after the text.
                if (colunas.isEmpty())
                    colunas << QStringLiteral("%");
                for (const QString &c : colunas) {
                    if (identificador(c.toUpper())) {
                        e.colunas[tabela] << c.toUpper();
                    } else {
                        setDinamico = true;
                        tabelaDoSetDinamico = tabela;
                        ondeSetDinamico = f.inicioDaFrase[n];
                    }
                }
            }
            // A table the code puts after the text.
            if (tabelaDepois.match(frase).hasMatch())
                updateDinamico = true;
            if (const auto m = trava.match(frase); m.hasMatch())
                for (const QString &c : m.captured(1).split(QLatin1Char(',')))
                    travadas[m.captured(2).toUpper()] << c.trimmed().section(QLatin1Char('.'), -1).toUpper();
            for (auto it = apaga.globalMatch(frase); it.hasNext();) {
                const QString tabela = it.next().captured(1).remove(QLatin1Char('"')).toUpper();
                if (identificador(tabela))
                    e.apagadas << tabela;
                else
                    apagaDinamico = true;
            }
        }
        if (generico)
            continue;

        // A row written through GuardaDoLido::Escrita.
        for (auto it = escrita.globalMatch(f.codigo); it.hasNext();) {
            const auto m = it.next();
            const QString tabela = m.captured(2).toUpper();
            // Each column by its name, or from a list of names the file keeps.
            const QRegularExpression poe(
                QStringLiteral(R"re(\b%1\s*\.\s*poe(?:Junto)?\s*\(\s*(?:(?:QStringLiteral|QLatin1String)\s*\(\s*(?:"(\w+)"|(\w+)\s*\[))?)re")
                    .arg(m.captured(1)));
            for (auto p = poe.globalMatch(f.codigo); p.hasNext();) {
                const auto c = p.next();
                if (!c.captured(1).isEmpty()) {
                    e.colunas[tabela] << c.captured(1).toUpper();
                    continue;
                }
                const QRegularExpression lista(
                    QStringLiteral(R"re(\b%1\s*\[\s*\]\s*=\s*\{([^}]*)\})re").arg(c.captured(2)));
                // The list of that name nearest before the call.
                QString itens;
                for (auto l = lista.globalMatch(f.codigo); l.hasNext();) {
                    const auto d = l.next();
                    if (d.capturedStart() < c.capturedStart())
                        itens = d.captured(1);
                }
                const QStringList nomes = c.captured(2).isEmpty() ? QStringList() : capturas(itens, nomeSimples);
                if (nomes.isEmpty())
                    erros << QStringLiteral("%1: uma coluna de %2 escrita por GuardaDoLido::Escrita que não se lê")
                                 .arg(f.nome, tabela);
                for (const QString &n : nomes)
                    e.colunas[tabela] << n;
            }
        }
        // Table and column filled in by the code: the pairs the file lists.
        if (updateDinamico) {
            const QStringList tabelas = capturas(f.codigo, par, 1);
            const QStringList colunas = capturas(f.codigo, par, 2);
            if (tabelas.isEmpty())
                erros << QStringLiteral("%1: um UPDATE cuja tabela o código preenche, sem os pares (tabela, coluna)")
                             .arg(f.nome);
            for (qsizetype k = 0; k < tabelas.size(); ++k)
                e.colunas[tabelas[k]] << colunas[k];
        }
        // Columns filled in by the code: the lists of columns the file keeps.
        if (setDinamico) {
            // The lists the code names just before the statement.
            const QString antes = f.codigo.mid(qMax<qsizetype>(0, ondeSetDinamico - 400),
                                               qMin<qsizetype>(ondeSetDinamico, 400));
            QStringList colunas;
            for (auto it = listaDeColunas.globalMatch(f.codigo); it.hasNext();) {
                const auto m = it.next();
                if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(m.captured(1))).match(antes).hasMatch())
                    colunas += capturas(m.captured(2), nomeSimples);
            }
            if (colunas.isEmpty())
                erros << QStringLiteral("%1: um UPDATE de %2 cujas colunas o código preenche, sem a lista delas")
                             .arg(f.nome, tabelaDoSetDinamico);
            for (const QString &c : colunas)
                e.colunas[tabelaDoSetDinamico] << c;
        }
        if (apagaDinamico) {
            const QStringList tabelas = capturas(f.codigo, tabelaDaUniao);
            const bool doCadastro = f.codigo.contains(QLatin1String("mDef.tabela"));
            cadastroApaga = cadastroApaga || doCadastro;
            if (tabelas.isEmpty() && !doCadastro)
                erros << QStringLiteral("%1: um DELETE cuja tabela o código preenche, sem as tabelas que ele apaga")
                             .arg(f.nome);
            for (const QString &t : tabelas)
                e.apagadas << t;
        }
    }
    if (cadastroApaga)
        e.apagadas.unite(tabelasDosCadastros);

    // What a folder's record sets write: the columns its windows bind or set
    // by name, in the tables its record sets read alone.
    QSet<QString> gruposQueGravam = gruposComCadastro;
    for (const Fonte &f : fontes)
        if (gravaConjunto.match(f.codigo).hasMatch() && !f.nome.startsWith(QLatin1String("platform/")))
            gruposQueGravam << f.nome.section(QLatin1Char('/'), 0, 0);
    e.tabelasDoGrupo.clear();
    QHash<QString, QSet<QString>> tabelasDoConjunto;
    QList<std::pair<QString, QString>> passagens; // (to, from)
    QSet<QString> escritos;
    for (const Fonte &f : fontes) {
        const QString grupo = f.nome.section(QLatin1Char('/'), 0, 0);
        if (!gruposQueGravam.contains(grupo))
            continue;
        QSet<QString> &tabelas = e.tabelasDoGrupo[grupo];
        QSet<QString> &nomes = e.nomesDoGrupo[grupo];
        // Each record set the folder opens, by the name it is held in (a
        // member, or what another object holds, for the folder; a local
        // name for its function), its table, where it goes, and whether
        // something is written into it.
        const auto corpo = corpos(f.codigo);
        const auto chave = [&](const QString &nome, qsizetype onde) {
            const QString ultimo = nome.section(QRegularExpression(QStringLiteral("\\.|->")), -1);
            static const QRegularExpression membro(QStringLiteral("^m[A-Z]"));
            if (membro.match(ultimo).hasMatch() || ultimo != nome)
                return grupo + QLatin1Char(':') + ultimo;
            for (const auto &[de, ate] : corpo)
                if (onde >= de && onde < ate)
                    return QStringLiteral("%1@%2:%3").arg(f.nome).arg(de).arg(ultimo);
            return QStringLiteral("%1:%2").arg(f.nome, ultimo);
        };
        for (auto it = abertura.globalMatch(f.codigo); it.hasNext();) {
            const auto m = it.next();
            QString frase;
            if (m.captured(2).startsWith(QLatin1Char('"'))) {
                frase = fraseEm(f, m.capturedStart(2));
            } else {
                const QRegularExpression constante(
                    QStringLiteral(R"re(\b%1\s*=\s*QStringLiteral\s*\()re").arg(m.captured(2)));
                if (const auto c = constante.match(f.codigo); c.hasMatch())
                    frase = fraseEm(f, c.capturedEnd());
            }
            if (const auto t = sozinha.match(frase); t.hasMatch())
                tabelasDoConjunto[chave(m.captured(1), m.capturedStart(1))] << t.captured(1).toUpper();
        }
        for (auto it = passagem.globalMatch(f.codigo); it.hasNext();) {
            const auto m = it.next();
            passagens << std::pair(chave(m.captured(1), m.capturedStart(1)), chave(m.captured(2), m.capturedStart(2)));
        }
        for (auto it = escritaNoConjunto.globalMatch(f.codigo); it.hasNext();) {
            const auto m = it.next();
            const QString nome = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            escritos << chave(nome, m.capturedStart(0));
        }
        for (const QString &t : capturas(f.codigo, tabelaDoCadastro))
            tabelas << t;
        if (!f.nome.startsWith(QLatin1String("platform/")) && tabelaDoCadastroDaLista.match(f.codigo).hasMatch())
            for (const QString &t : capturas(f.codigo, nomeSimples))
                tabelas << t;
        for (auto it = nomeDeEscrita.globalMatch(f.codigo); it.hasNext();) {
            const auto m = it.next();
            // Fields("X") counts only when set.
            if (m.captured(0).contains(QLatin1String("Fields")) && m.captured(2).isEmpty())
                continue;
            if (identificador(m.captured(1).toUpper()))
                nomes << m.captured(1).toUpper();
        }
        // Names a window keeps in tables of its own ({box, "COLUMN"}, a
        // list it sets or binds in a loop): the code writes every other
        // text as QStringLiteral.
        for (const QString &n : capturas(f.codigo, nomeSimples))
            nomes << n;
    }
    // A record set handed on keeps its table; the tables of those written.
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (const auto &[para, de] : passagens) {
            const QSet<QString> antes = tabelasDoConjunto.value(para);
            QSet<QString> depois = antes;
            depois.unite(tabelasDoConjunto.value(de));
            if (depois.size() != antes.size()) {
                tabelasDoConjunto[para] = depois;
                mudou = true;
            }
        }
    }
    for (const QString &k : escritos)
        for (const QString &t : tabelasDoConjunto.value(k))
            e.tabelasDoGrupo[k.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('/'), 0, 0)] << t;
    // A row read WITH LOCK takes the right to change some column of its
    // table: a table the program only locks (to take turns) gets the
    // columns its lock reads.
    for (auto it = travadas.cbegin(); it != travadas.cend(); ++it) {
        bool escrita = e.colunas.contains(it.key());
        for (auto g = e.tabelasDoGrupo.cbegin(); !escrita && g != e.tabelasDoGrupo.cend(); ++g)
            escrita = g->contains(it.key());
        if (!escrita)
            for (const QString &c : *it)
                if (identificador(c))
                    e.colunas[it.key()] << c;
    }
    for (auto it = e.nomesDoGrupo.begin(); it != e.nomesDoGrupo.end();) {
        if (it->isEmpty() || e.tabelasDoGrupo.value(it.key()).isEmpty()) {
            e.tabelasDoGrupo.remove(it.key());
            it = e.nomesDoGrupo.erase(it);
        } else {
            ++it;
        }
    }
    if (erro)
        *erro = erros.join(QLatin1Char('\n'));
    return e;
}

QString sql(const Escritas &e)
{
    const auto lista = [](const QSet<QString> &nomes) {
        QStringList l(nomes.begin(), nomes.end());
        l.sort();
        return QStringLiteral("',") + l.join(QLatin1Char(',')) + QStringLiteral(",'");
    };
    const QString insere = QStringLiteral("INSERT INTO USUARIO_ESTACOES_ESCRITA (DIREITO, NOME, LISTA) VALUES ('%1', '%2', %3);\n");
    QString s = kInicio + QLatin1Char('\n');
    s += QStringLiteral("DELETE FROM USUARIO_ESTACOES_ESCRITA;\n");
    for (auto it = e.colunas.cbegin(); it != e.colunas.cend(); ++it)
        s += insere.arg(QStringLiteral("U"), it.key(), lista(*it));
    QStringList apagadas(e.apagadas.begin(), e.apagadas.end());
    apagadas.sort();
    for (const QString &t : apagadas)
        s += insere.arg(QStringLiteral("D"), t, QStringLiteral("NULL"));
    for (auto it = e.tabelasDoGrupo.cbegin(); it != e.tabelasDoGrupo.cend(); ++it) {
        s += insere.arg(QStringLiteral("T"), it.key(), lista(*it));
        s += insere.arg(QStringLiteral("C"), it.key(), lista(e.nomesDoGrupo.value(it.key())));
    }
    s += kFim + QLatin1Char('\n');
    return s;
}

QString daTexto(const QString &texto)
{
    const qsizetype inicio = texto.indexOf(kInicio);
    const qsizetype fim = texto.indexOf(kFim, inicio < 0 ? 0 : inicio);
    if (inicio < 0 || fim < 0)
        return {};
    return texto.mid(inicio, fim + kFim.size() + 1 - inicio);
}

bool poeNoTexto(QString *texto, const QString &lista)
{
    const QString antes = daTexto(*texto);
    if (antes.isEmpty())
        return false;
    texto->replace(texto->indexOf(antes), antes.size(), lista);
    return true;
}

} // namespace EscritasDoPrograma
