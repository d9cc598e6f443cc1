/*
 * Keeps form fields in the order they were added and finds them by position or by key. Each Campo
 * lives in its own allocation, so pointers handed out survive the vector growing. Lookups by key
 * all go through indexOfKey.
 */
#include "platform/docs/DadosForm.h"

DadosForm::DadosForm(const DadosForm &other)
{
    *this = other;
}

DadosForm &DadosForm::operator=(const DadosForm &other)
{
    if (this == &other)
        return *this;
    // Each Campo is duplicated, so the two collections share nothing. Pointers into the old
    // entries of this collection end with the assignment.
    std::vector<Entry> copy;
    copy.reserve(other.mEntries.size());
    for (const Entry &e : other.mEntries)
        copy.push_back({e.key, std::make_unique<Campo>(*e.campo)});
    mEntries = std::move(copy);
    return *this;
}

Campo *DadosForm::Add(const QString &nome, const QString &valor, const QString &sKey,
                      QString *error)
{
    // Entries without a key are not compared, so there may be several of them.
    if (!sKey.isEmpty() && indexOfKey(sKey) >= 0) {
        if (error)
            *error = QStringLiteral("A chave %1 já existe na coleção.").arg(sKey);
        return nullptr;
    }
    mEntries.push_back({sKey, std::make_unique<Campo>(nome, valor)});
    return mEntries.back().campo.get();
}

Campo *DadosForm::item(int position) const
{
    if (position < 1 || position > Count())
        return nullptr;
    return mEntries[size_t(position - 1)].campo.get();
}

Campo *DadosForm::item(const QString &key) const
{
    const int i = indexOfKey(key);
    return i < 0 ? nullptr : mEntries[size_t(i)].campo.get();
}

bool DadosForm::Remove(int position)
{
    if (position < 1 || position > Count())
        return false;
    // Later entries move down one position: after Remove(1), the old second entry is item(1).
    mEntries.erase(mEntries.begin() + (position - 1));
    return true;
}

bool DadosForm::Remove(const QString &key)
{
    const int i = indexOfKey(key);
    if (i < 0)
        return false;
    mEntries.erase(mEntries.begin() + i);
    return true;
}

int DadosForm::indexOfKey(const QString &key) const
{
    // An empty key marks an entry without one and must not find it.
    if (key.isEmpty())
        return -1;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}
