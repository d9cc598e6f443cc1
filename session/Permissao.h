#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

/** One module's rights: a module is named after an item of the main window's
 *  menus, and each flag is one right letter ("A", "P", "C", "E", "I"). */
class Modulo
{
public:
    void setNome(const QString &nome) { mNome = nome; }
    QString Nome() const { return mNome; }
    void setAlterar(bool v) { mAlterar = v; }
    bool Alterar() const { return mAlterar; }
    void setImprimir(bool v) { mImprimir = v; }
    bool Imprimir() const { return mImprimir; }
    void setConsultar(bool v) { mConsultar = v; }
    bool Consultar() const { return mConsultar; }
    void setExcluir(bool v) { mExcluir = v; }
    bool Excluir() const { return mExcluir; }
    void setIncluir(bool v) { mIncluir = v; }
    bool Incluir() const { return mIncluir; }
    void setDescricao(const QString &descricao) { mDescricao = descricao; }
    QString Descricao() const { return mDescricao; }

    /** The flag of one right letter; any other text, lower case included, is
     *  a right that is not granted. */
    bool direito(const QString &letra) const;

private:
    QString mNome;
    bool mAlterar = false;
    bool mImprimir = false;
    bool mConsultar = false;
    bool mExcluir = false;
    bool mIncluir = false;
    QString mDescricao;
};

/** The logged-in user's modules in the chosen unit: an ordered collection of
 *  Modulo keyed by name (letter case ignored), reachable by name or by
 *  position counted from 1. */
class Permissao
{
public:
    Permissao();
    ~Permissao();
    Permissao(const Permissao &) = delete;
    Permissao &operator=(const Permissao &) = delete;

    /** True when the named module is held and every letter asked for is
     *  granted; an empty list or an unknown module answers false. */
    bool Verifica(const QString &modulo, const QStringList &letras) const;

    /** Adds a module named sKey (without a name when sKey is empty) and answers
     *  it; a name already held is refused with null, as a keyed collection
     *  refuses a duplicate key. */
    Modulo *Add(const QString &descricao, bool incluir, bool excluir, bool consultar,
                bool imprimir, bool alterar, const QString &sKey = {});

    /** The module of that name, or null. */
    Modulo *item(const QString &nome) const;
    /** The module at that position (1 = first added), or null. */
    Modulo *item(int posicao) const;

    int Count() const;

    /** Removes the module of that name or position; false when there is none. */
    bool Remove(const QString &nome);
    bool Remove(int posicao);

private:
    int indice(const QString &nome) const;

    std::vector<std::unique_ptr<Modulo>> mModulos;
};
