#pragma once

#include "admin/modelAjustes.h"
#include "session/FBDataProvider.h"

#include <QDate>
#include <QObject>
#include <QStringList>

#include <memory>

class clsDataSource;
class viewAjustes;

/** One statement of a merge: the column of a table that points at the
 *  record merged away and is moved to the kept one. */
struct PassoUniao
{
    QString tabela;
    QString coluna;
    QString mensagem; ///< shown when the database refuses it
};

/** Logic of the maintenance tool: look-ups, validation, the merges of
 *  duplicate donors, physicians and recipients, the photo purge and the
 *  donation phase change. Every message box of the tool is shown here.
 *
 *  A merge runs on a connection of its own, in one transaction that never
 *  waits for another workstation: all its statements or none. */
class vmAjustes : public QObject
{
    Q_OBJECT
public:
    explicit vmAjustes(QObject *parent = nullptr);
    ~vmAjustes() override;

    void myDS_ExecuteComplete(const QString &Id, float adStatus, const RecordsetPtr &pRecordset);
    void setAtualizacao(bool valor) { mAtualizacao = valor; }
    bool Atualizacao() const { return mAtualizacao; }
    void setView(viewAjustes *view) { mView = view; }
    void Initialization();
    void Refresh();
    void DoadorRegistro(int index);
    void DoadorVerMais(int index);
    void DoadorUnir();
    void ManutencaoFotos(int index);
    void AtualizaPeriodo(int valor);
    void Atualiza(int index, const QString &texto);
    void Unir(int index);
    void DoacaoGet();
    void DoacaoUpdate();

    modelAjustes &model() { return mModel; }

    /** The statements that merge a record of tabela (DOADOR, MEDICO or
     *  RECEPTOR) into another, before the record's deletion. */
    static QList<PassoUniao> passosDaUniao(const QString &tabela);
    /** The cut-off date of the photo purge: 30 days a month. */
    static QDate corteDasFotos(int meses, const QDate &hoje = QDate::currentDate());

    /** The donor window the last "Ver mais..." opened (for tests). */
    QWidget *ultimaJanelaDoador() const { return mUltimaJanelaDoador; }

signals:
    /** A name search was sent to the database. */
    void pesquisaFeita(int indice, const QString &chave);

private:
    struct Uniao;
    bool ValidaDados(const QString &operacao);
    void UnirMedicos();
    void UnirBeneficiarios();
    bool executaUniao(const Uniao &uniao, qint64 mantido, qint64 excluido);
    /** After a donor merge, in the photo database: the removed donor's photo
     *  goes to the kept donor when he has none, and is deleted otherwise.
     *  Answers what was not done and why; empty when done. */
    QString uneFotos(qint64 mantido, qint64 excluido);
    /** Merges the two records chosen on register page index (0 doctors,
     *  1 recipients); when done, clears the choice and that page's search. */
    void uneCadastros(int index, const Uniao &uniao);
    /** Whether the logged-in user holds letra on the tool, read from the
     *  security database now; a refusal is shown with titulo. */
    bool temDireito(const QString &letra, const QString &titulo);
    /** Registration "NR.AA" as two whole numbers; false for anything else. */
    static bool leRegistro(const QString &texto, int *nr, int *ano);
    void lerCampoDoView(const QString &campo);
    void mostraFotos(const RecordsetPtr &rs);
    void limpaFotos(const RecordsetPtr &rs);

    modelAjustes mModel;
    FBDataProvider mDados;
    std::unique_ptr<clsDataSource> myDS;
    viewAjustes *mView = nullptr;
    bool mAtualizacao = false;
    int mDeslocamento = 0;
    QWidget *mUltimaJanelaDoador = nullptr;
    QDate mCorteUsado;
};
