/*
 * Answers whether a user may perform given actions on a module, from a list of modules searched by
 * name. The lookups and removal by name go through indice(), so they share its rule: letter case
 * is ignored and an empty name matches nothing. Verifica() then asks the found Modulo about one
 * letter at a time. The list owns its modules; callers receive plain pointers that last until the
 * module is removed or the collection destroyed.
 */
#include "session/Permissao.h"

bool Modulo::direito(const QString &letra) const
{
    if (letra == QLatin1String("C"))
        return mConsultar;
    if (letra == QLatin1String("I"))
        return mIncluir;
    if (letra == QLatin1String("E"))
        return mExcluir;
    if (letra == QLatin1String("A"))
        return mAlterar;
    if (letra == QLatin1String("P"))
        return mImprimir;
    return false;
}

Permissao::Permissao() = default;
Permissao::~Permissao() = default;

int Permissao::indice(const QString &nome) const
{
    if (nome.isEmpty())
        return -1;
    for (size_t i = 0; i < mModulos.size(); ++i) {
        if (mModulos[i]->Nome().compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool Permissao::Verifica(const QString &modulo, const QStringList &letras) const
{
    const Modulo *m = item(modulo);
    if (!m || letras.isEmpty())
        return false;
    for (const QString &letra : letras) {
        if (!m->direito(letra))
            return false;
    }
    return true;
}

Modulo *Permissao::Add(const QString &descricao, bool incluir, bool excluir, bool consultar,
                       bool imprimir, bool alterar, const QString &sKey)
{
    // An empty sKey gives -1 here, so several unnamed modules can be added; they are reachable by
    // position only.
    if (indice(sKey) >= 0)
        return nullptr;
    auto m = std::make_unique<Modulo>();
    m->setNome(sKey);
    m->setDescricao(descricao);
    m->setIncluir(incluir);
    m->setExcluir(excluir);
    m->setConsultar(consultar);
    m->setImprimir(imprimir);
    m->setAlterar(alterar);
    mModulos.push_back(std::move(m));
    return mModulos.back().get();
}

Modulo *Permissao::item(const QString &nome) const
{
    const int i = indice(nome);
    return i < 0 ? nullptr : mModulos[size_t(i)].get();
}

Modulo *Permissao::item(int posicao) const
{
    if (posicao < 1 || posicao > Count())
        return nullptr;
    // Positions count from 1: with three modules, 3 reads index 2, while 0 and 4 were refused
    // above.
    return mModulos[size_t(posicao - 1)].get();
}

int Permissao::Count() const
{
    return int(mModulos.size());
}

bool Permissao::Remove(const QString &nome)
{
    const int i = indice(nome);
    if (i < 0)
        return false;
    mModulos.erase(mModulos.begin() + i);
    return true;
}

bool Permissao::Remove(int posicao)
{
    if (posicao < 1 || posicao > Count())
        return false;
    // Erasing destroys the module and moves later ones down, so the former position 3 becomes 2.
    mModulos.erase(mModulos.begin() + (posicao - 1));
    return true;
}
