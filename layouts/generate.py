#!/usr/bin/env python3
"""Writes the report layouts of this folder and platform/report/layouts.qrc.

The layouts are plain XML and may be edited by hand; this script only spares
typing the many listings that share one design. Run it from anywhere:
    python3 layouts/generate.py
"""
import os
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
QRC = os.path.join(HERE, '..', 'platform', 'report', 'layouts.qrc')

H6 = 'NOME_FANTASIA t80, RAZAO_SOCIAL t80, ENDERECO t80, CID_CONF t80, CEP_C t20, TELEFONE t20'
H7 = H6 + ', SLOGAN p'
CS = 'NOME_FANTASIA t80, RAZAO_SOCIAL t80'

LABEL_PT = {  # readable captions for column names
    'CODIGO': 'Código', 'NOME': 'Nome', 'CODIGO_SHT': 'Cód. SHT', 'DATA': 'Data', 'DESCRICAO': 'Descrição',
    'TEMPO': 'Tempo', 'GRUPO': 'Grupo', 'ESTADO': 'Estado', 'VARIAVEL': 'Variável', 'CONDICAO': 'Condição',
    'VALOR': 'Valor', 'MENSAGEM': 'Mensagem', 'CAUSA_REJEICAO': 'Causa de Rejeição', 'NUMERO': 'Número',
    'SITUACAO': 'Situação', 'DOADOR': 'Doador', 'FONE_COMERCIAL': 'Fone Com.', 'FONE_RESIDENCIAL': 'Fone Res.',
    'FONE_CELULAR': 'Fone Cel.', 'CIDADE': 'Cidade', 'ENFERMEIRA': 'Entrevistador(a)', 'QTDE': 'Qtde.',
    'NRFLUXO': 'Nr. Fluxo', 'NFLUXO': 'Nr. Fluxo', 'FLEBOTOMISTA': 'Flebotomista', 'INTERCORRENCIA': 'Intercorrência',
    'TOTAL': 'Total', 'MQTDE': 'Masc.', 'FQTDE': 'Fem.', 'NR_DOACAO_M': 'Doações Masc.', 'NR_DOACAO_F': 'Doações Fem.',
    'NR_NDOACAO_M': 'Não Doações Masc.', 'NR_NDOACAO_F': 'Não Doações Fem.', 'D_18A29': 'Doações 18 a 29',
    'D_ACIMA29': 'Doações acima 29', 'ND_18A29': 'Não Doações 18 a 29', 'ND_ACIMA29': 'Não Doações acima 29',
    'D_1VEZ': 'Doação 1ª vez', 'ND_1VEZ': 'Não Doação 1ª vez', 'D_REP': 'Doação Repet.', 'ND_REP': 'Não Doação Repet.',
    'D_ESP': 'Doação Esporád.', 'ND_ESP': 'Não Doação Esporád.', 'ETIQUETA_BOLSA': 'Etiqueta Bolsa',
    'TIPAGEM': 'Tipagem', 'CODIGO_SUS': 'Cód. SUS', 'DATA_NAS': 'Nascimento', 'SEXO': 'Sexo', 'FASE': 'Fase',
    'MOTIVO': 'Motivo', 'MOTDESCRICAO': 'Motivo', 'COMPDESCRICAO': 'Componente', 'CODIGO_NR': 'Nr.',
    'CODIGO_ANO': 'Ano', 'BOLSA': 'Bolsa', 'NASCIMENTO': 'Nascimento', 'TIPO_DOACAO': 'Tipo Doação', 'HTO': 'Hto.',
    'PULSO': 'Pulso', 'PRESSAO_ARTERIAL': 'P.A.', 'TEMPERATURA': 'Temp.', 'BENEFICIARIO': 'Beneficiário',
    'INTERCORRENCIAS': 'Intercorrências', 'SEGMENTO': 'Segmento', 'FUNCIONARIO_PUNCAO': 'Punção',
    'FUNCIONARIO_RETIRADA': 'Retirada', 'NR_DOACAO': 'Nr. Doação', 'INICIAIS': 'Iniciais', 'HORA_INICIO': 'Início',
    'HORA_TERMINO': 'Término', 'RESPUNCAO': 'Resp. Punção', 'RESRETIRADA': 'Resp. Retirada',
    'HOMOGENEIZADOR': 'Homogeneizador', 'TIPO': 'Tipo', 'FABRICANTE_NOME': 'Fabricante', 'FABRICANTE_LOTE': 'Lote',
    'VENCIMENTO': 'Vencimento', 'DATAPRO': 'Data Proc.', 'HORA': 'Hora', 'HORA_FINAL': 'Hora Final',
    'RESPRO': 'Resp. Proc.', 'SANGUE_TOTAL_PESO': 'ST Peso', 'SANGUE_TOTAL_UDS': 'ST UDS', 'HEMACIAS_PESO': 'Hemácias Peso',
    'PLASMA_TIPO': 'Plasma Tipo', 'PLASMA_PESO_PRE': 'Plasma Pré', 'PLASMA_PESO_POS': 'Plasma Pós',
    'PLAQUETAS_PESO': 'Plaquetas Peso', 'CRIOPRECIPITADO_PESO': 'Crio Peso', 'OCORRENCIAS_OBSERVACOES': 'Ocorrências',
    'DATA_CONFERENCIA1': 'Conferência 1', 'HEMOCOMPONENTE': 'Hemocomponente', 'GRUPO_SANGUINEO': 'Grupo',
    'FATOR_RH': 'Rh', 'CODCOMPONENTE': 'Cód. Comp.', 'DATA_CONFERENCIA2': 'Conferência 2', 'FUNCCONF1': 'Conferente 1',
    'FUNCCONF2': 'Conferente 2', 'RESPONSAVEL': 'Responsável', 'HEMOCOMPONENTES': 'Hemocomponentes',
    'COMPONENTE_SANGUINEO': 'Componente', 'DATA_MOVIMENTO': 'Data Mov.', 'DOCUMENTO': 'Documento', 'DESTINO': 'Destino',
    'RECEPTOR': 'Receptor', 'DATA_TERMINO': 'Data Término', 'PACIENTE': 'Paciente', 'DATANASC': 'Nascimento',
    'HOSPITAL': 'Hospital', 'REGISTRO': 'Registro', 'MEDICO': 'Médico', 'APTO': 'Apto.', 'CATEGORIA': 'Categoria',
    'TIPO_SANGUINEO': 'Tipo Sang.', 'RH': 'Rh', 'PAI': 'PAI', 'ANTICORPO1': 'Anticorpo 1', 'ANTICORPO2': 'Anticorpo 2',
    'COMBOD': 'Coombs D.', 'IDANTICORPO': 'Id. Anticorpo', 'PROVA': 'Prova', 'COMPONENTE': 'Componente',
    'BENEFICIAMENTO': 'Beneficiamento', 'POOL': 'Pool', 'ABO_COMPONENTE': 'ABO Comp.', 'RH_COMPONENTE': 'Rh Comp.',
    'PAI_COMPONENTE': 'PAI Comp.', 'VOLUME': 'Volume', 'FONE_RES': 'Fone Res.', 'FONE_CEL': 'Fone Cel.',
    'FONE_COM': 'Fone Com.', 'DATA_IMPRESSAO': 'Impressão', 'DOACOES': 'Doações', 'AUTOEXCLUSAO': 'Auto-exclusão',
    'AGENCIA': 'Agência', 'CONVENIO': 'Convênio', 'PRONTUARIO': 'Prontuário', 'ATENDIMENTO': 'Atendimento',
    'LEITO': 'Leito', 'QUARTO': 'Quarto', 'RESERVADO': 'Reserv.', 'RESERVA_DEVOLVIDA': 'Res. Devolv.',
    'TRANSFUNDIDO': 'Transf.', 'TITULO': 'Grupo', 'GSITUACAO': 'Sit. Grupo', 'QORDEM': 'Ordem', 'QUESTAO': 'Questão',
    'QSITUACAO': 'Situação', 'RESPOSTA_REJEICAO': 'Resp. Rejeição', 'GORDEM': 'Ordem', 'DATA_DOACAO': 'Data Doação',
    'TIPO_SANGUINEO_': '', 'DOADOR_NR': 'Doador Nr.', 'DOADOR_ANO': 'Ano',
}


def caption(name):
    return LABEL_PT.get(name.upper(), name.replace('_', ' ').title())


class F:
    """One field of a table: name, layout type, width hint, barcode flag."""

    def __init__(self, decl):
        parts = decl.split()
        self.name = parts[0]
        t = parts[1] if len(parts) > 1 else 't'
        self.barcode = t == 'bc' or (len(parts) > 2 and parts[2] == 'bc')
        self.fmt = ''
        self.size = 20
        if t.startswith('t') and t[1:].isdigit():
            self.type, self.size = 'text', int(t[1:])
        elif t in ('t', 'bc'):
            self.type = 'text'
        elif t == 'n':
            self.type, self.size = 'number', 8
        elif t == 'i32':
            self.type, self.size, self.fmt = 'number', 8, '0'
        elif t == 'dbl':
            self.type, self.size, self.fmt = 'number', 8, '0.##'
        elif t == 'd':
            self.type, self.size = 'date', 10
        elif t == 'dt':
            self.type, self.size = 'datetime', 15
        elif t == 'tm':
            self.type, self.size = 'time', 6
        elif t == 'm':
            self.type, self.size = 'memo', 80
        elif t == 'p':
            self.type, self.size = 'picture', 0
        else:
            raise ValueError(decl)
        if self.fmt == '0.##':
            self.fmt = '0.0'


def fields(decl):
    return [F(s.strip()) for s in decl.split(',') if s.strip()]


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None or v == '' or v is False:
            continue
        if v is True:
            v = '1'
        if isinstance(v, float):
            v = ('%.1f' % v).rstrip('0').rstrip('.')
        out.append('%s=%s' % (k.rstrip('_'), quoteattr(str(v))))
    return ' '.join(out)


class Layout:
    def __init__(self, name, title='', page='A4', landscape=False, margins='12,10,12,10', size=9):
        self.name, self.title, self.page, self.landscape = name, title, page, landscape
        self.margins, self.size = margins, size
        self.t1, self.t2, self.formulas, self.groups, self.sections = [], [], [], [], []
        self.labels = None
        m = [float(x) for x in margins.split(',')]
        pw, ph = (210, 297) if page == 'A4' else [float(x) for x in page.split('x')]
        if landscape:
            pw, ph = ph, pw
        self.width = pw - m[0] - m[2]

    def section(self, band, height, items, **kw):
        self.sections.append((band, height, items, kw))

    def xml(self, indent=''):
        i = indent
        out = [i + '<report %s>' % attrs(name=self.name, title=self.title, page=self.page,
                                          orientation='landscape' if self.landscape else '',
                                          margins=self.margins, size=self.size)]
        for n, table in ((1, self.t1), (2, self.t2)):
            if not table:
                continue
            out.append(i + '  <table number="%d">' % n)
            for f in table:
                out.append(i + '    <field %s/>' % attrs(name=f.name, type=f.type, format=f.fmt))
            out.append(i + '  </table>')
        for name, value in self.formulas:
            out.append(i + '  <formula %s/>' % attrs(name=name, value=value))
        for g in self.groups:
            out.append(i + '  <group %s/>' % attrs(**g))
        if self.labels:
            out.append(i + '  <labels %s/>' % attrs(**self.labels))
        for band, height, items, kw in self.sections:
            out.append(i + '  <section %s>' % attrs(band=band, height=height, **kw))
            for it in items:
                out.extend(i + '    ' + line for line in it.split('\n'))
            out.append(i + '  </section>')
        out.append(i + '</report>')
        return '\n'.join(out)


def text(x, y, w, h, t, **kw):
    return '<text %s>%s</text>' % (attrs(x=x, y=y, w=w, h=h, **kw), escape(t))


def field(x, y, w, h, source, **kw):
    return '<field %s/>' % attrs(x=x, y=y, w=w, h=h, source=source, **kw)


def special(x, y, w, h, kind, **kw):
    return '<special %s/>' % attrs(x=x, y=y, w=w, h=h, kind=kind, **kw)


def picture(x, y, w, h, source):
    return '<picture %s/>' % attrs(x=x, y=y, w=w, h=h, source=source)


def line(x1, y1, x2, y2, width=0.3):
    return '<line %s/>' % attrs(x1=x1, y1=y1, x2=x2, y2=y2, width=width)


def barcode(x, y, w, h, source, **kw):
    return '<barcode %s/>' % attrs(x=x, y=y, w=w, h=h, source=source, **kw)


def names(fs):
    return {f.name.upper() for f in fs}


# --- common bands ---------------------------------------------------------------

def company_header(L, fs, table=None):
    """Items of the unit's header block (H6/H7 or CabecalhoSimples), and its height."""
    n = names(fs)
    items, x = [], 0
    tb = table
    if 'SLOGAN' in n:
        items.append(picture(0, 0, 28, 16, 'SLOGAN'))
        x = 31
    w = L.width - x - 45
    y = 0
    if 'NOME_FANTASIA' in n:
        items.append(field(x, y, w, 5.5, 'NOME_FANTASIA', size=12, bold=True, table=tb)); y += 5.5
        items.append(field(x, y, w, 4, 'RAZAO_SOCIAL', size=8, table=tb)); y += 4
    elif 'RAZAO_SOCIAL' in n:
        items.append(field(x, y, w, 5.5, 'RAZAO_SOCIAL', size=12, bold=True, table=tb)); y += 6
    if 'ENDERECO' in n:
        items.append(field(x, y, w, 4, 'ENDERECO', size=8, table=tb)); y += 3.8
    if 'CID_CONF' in n:
        items.append(field(x, y, w * 0.6, 4, 'CID_CONF', size=8, table=tb))
        items.append(field(x + w * 0.6, y, w * 0.4, 4, 'CEP_C', size=8, prefix='CEP: ', table=tb)); y += 3.8
    if 'TELEFONE' in n:
        items.append(field(x, y, w, 4, 'TELEFONE', size=8, prefix='Fone: ', table=tb)); y += 3.8
    items.append(special(L.width - 45, 0, 45, 4, 'printDate', size=8, align='right', prefix='Emissão: '))
    items.append(special(L.width - 45, 4, 45, 4, 'pageOfPages', size=8, align='right'))
    return items, max(y, 17 if 'SLOGAN' in n else 9)


def title_block(L, y, with_comment=True):
    items = [special(0, y, L.width, 6.5, 'title', size=13, bold=True, align='center')]
    y += 7
    if with_comment:
        items.append(special(0, y, L.width, 4.5, 'comment', size=9, align='center'))
        y += 5
    return items, y


def page_footer(L, author=True):
    items = [line(0, 1, L.width, 1, 0.2)]
    if author:
        items.append(special(0, 2, L.width / 2, 4, 'author', size=7, prefix='Emitido por: '))
    items.append(special(L.width / 2, 2, L.width / 2, 4, 'pageOfPages', size=7, align='right'))
    L.section('pageFooter', 7, items)


def columns(L, fs, x0=0, width=None):
    """Column positions for a table listing: weights from the field sizes."""
    width = width or L.width
    weights = []
    for f in fs:
        if f.type == 'text':
            weights.append(min(max(f.size, 5), 45))
        elif f.type == 'memo':
            weights.append(45)
        elif f.type == 'number':
            weights.append(8)
        elif f.type == 'date':
            weights.append(11)
        elif f.type == 'datetime':
            weights.append(15)
        else:
            weights.append(8)
        # room for the heading on one line
        weights[-1] = max(weights[-1], len(caption(f.name)) * 1.25)
    total = sum(weights)
    cols, x = [], x0
    for f, wgt in zip(fs, weights):
        w = width * wgt / total
        cols.append((f, x, w))
        x += w
    return cols


def table_rows(L, fs, size=8, heads=None, names_=None, grow=True):
    """Heading items and detail items of a one-line-per-row listing."""
    head, det = [], []
    for idx, (f, x, w) in enumerate(columns(L, fs)):
        right = f.type == 'number'
        h = heads[idx] if heads else caption(f.name)
        nm = names_[idx] if names_ else None
        head.append(text(x, 0, w - 1, 4.5, h, size=size, bold=True, align='right' if right else None,
                         name=nm[0] if nm else None))
        det.append(field(x, 0.5, w - 1, 4, f.name, size=size, align='right' if right else None,
                         grow=grow and f.type in ('text', 'memo'), name=nm[1] if nm else None))
    head.append(line(0, 5, L.width, 5, 0.3))
    return head, det


def card_items(L, fs, x0=0, width=None, cols=2, size=8, label_w=30, y0=0, skip=(), lines=None):
    """Label: value pairs in columns; memo and long fields take a whole row, and
    so does a field of lines (name: lines), as tall as its lines."""
    lines = lines or {}
    width = width or L.width
    items, y, c = [], y0, 0
    colw = width / cols
    row_h = size * 0.55
    for f in fs:
        if f.name.upper() in skip or f.type == 'picture':
            continue
        full = f.type == 'memo' or f.size > 80 or f.name in lines
        if full and c:
            y += row_h
            c = 0
        x = x0 + c * colw
        w = width if full else colw
        items.append(text(x, y, label_w, row_h, caption(f.name) + ':', size=size, bold=True))
        items.append(field(x + label_w, y, w - label_w - 1, row_h * lines.get(f.name, 1), f.name, size=size,
                           wrap=full))
        if full:
            y += row_h * (3 if f.type == 'memo' else lines.get(f.name, 1))
            c = 0
        else:
            c += 1
            if c == cols:
                c = 0
                y += row_h
    if c:
        y += row_h
    return items, y


# --- the layout families ---------------------------------------------------------

def listing(name, t1, t2='', title='', comment=True, landscape=None, size=8, group=None, sums=(),
            formulas=(), author=True, heads=None, names_=None, ordered_card=False):
    fs1, fs2 = fields(t1), fields(t2)
    header_fields = [f for f in fs1 if f.name.upper() in names(fields(H7))]
    if 'RAZAO_SOCIAL' in names(fs2):
        header_fields = []   # the unit's header is table 2
    rows = [f for f in fs1 if f.name.upper() not in names(fields(H7))]
    if landscape is None:
        landscape = sum(c[2] for c in columns(Layout('x'), rows)) > 0 and len(rows) > 7
    L = Layout(name, title, landscape=landscape)
    L.t1, L.t2 = fs1, fs2
    L.formulas = list(formulas)
    hdr_src = header_fields if header_fields else fs2
    items, y = company_header(L, hdr_src, table=2 if (fs2 and not header_fields) else None)
    y += 2
    t_items, y = title_block(L, y, comment)
    items += t_items
    for fname, fvalue in L.formulas:
        if fname == 'AgruparMeses':
            items.append(text(0, y, L.width, 4, 'Agrupado por mês', size=8, italic=True, align='center',
                              visible="AgruparMeses='Sim'"))
            y += 4
    if len(rows) > 10 or ordered_card:
        L.section('pageHeader', y + 2, items + [line(0, y + 1, L.width, y + 1, 0.4)])
        cols = 3 if landscape else 2
        det, h = card_items(L, rows, cols=cols, size=size, label_w=26 if cols == 3 else 30)
        det.append(line(0, h + 0.8, L.width, h + 0.8, 0.1))
        L.section('detail', h + 1.5, det)
    else:
        detail_rows = [f for f in rows if not group or f.name != group[0]]
        head, det = table_rows(L, detail_rows, size=size, heads=heads, names_=names_)
        L.section('pageHeader', y + 6, items + shift(head, y))
        if group:
            gsrc, gcap = group
            L.groups.append({'source': gsrc})
            L.section('groupHeader', 7, [text(0, 1.5, 35, 5, gcap + ':', size=9, bold=True),
                                         field(35, 1.5, L.width - 35, 5, gsrc, size=9, bold=True)], group=1)
        L.section('detail', 5, det)
        if group:
            g_items = [line(0, 0.5, L.width, 0.5, 0.1), text(0, 1, 40, 4.5, 'Total do grupo:', size=size, bold=True)]
            for (f, x, w) in columns(L, detail_rows):
                if f.name in sums:
                    g_items.append('<sum %s/>' % attrs(x=x, y=1, w=w - 1, h=4.5, source=f.name, reset=1,
                                                        size=size, bold=True, align='right'))
            L.section('groupFooter', 7, g_items, group=1)
        r_items = [line(0, 1, L.width, 1, 0.3), text(0, 1.5, 40, 4.5, 'Total geral:', size=size, bold=True)]
        for (f, x, w) in columns(L, detail_rows):
            if f.name in sums:
                r_items.append('<sum %s/>' % attrs(x=x, y=1.5, w=w - 1, h=4.5, source=f.name, size=size,
                                                    bold=True, align='right'))
        if not sums:
            r_items = [line(0, 1, L.width, 1, 0.3),
                       '<sum %s/>' % attrs(x=0, y=1.5, w=80, h=4.5, op='count', size=size, bold=True,
                                            prefix='Registros: ')]
        L.section('reportFooter', 8, r_items)
    page_footer(L, author)
    return L


def fmt(v):
    return ('%.1f' % v).rstrip('0').rstrip('.')


def shift(items, dy):
    """Moves heading items (written at y=0 / y1=5) down by dy."""
    out = []
    for it in items:
        it = it.replace(' y="0"', ' y="%s"' % fmt(dy)).replace(' y1="5"', ' y1="%s"' % fmt(dy + 5))
        it = it.replace(' y2="5"', ' y2="%s"' % fmt(dy + 5))
        out.append(it)
    return out


LAYOUTS = []


def add(L):
    LAYOUTS.append(L)
    return L


def stat(name, t1, formula_n=0, group=None, sums=(), t2=CS):
    formulas = []
    if formula_n:
        formulas = [('Formula%d' % i, "''") for i in range(1, formula_n)] + [('AgruparMeses', "'Não'")]
    return add(listing(name, t1, t2, group=group, sums=sums, formulas=formulas))


def label(name, decl, size, t2='', title='', barcode_src=None, fsize=7, card_skip=(), cols=1, label_w=22,
          section_name=None, extra=None, lines=None):
    w, h = size
    L = Layout(name, title, page='%sx%s' % (fmt(w), fmt(h)), margins='3,3,3,3', size=fsize)
    L.t1, L.t2 = fields(decl), fields(t2)
    L.labels = {'across': 1, 'down': 1, 'width': w - 6, 'height': h - 6}
    items = []
    y = 0
    n1, n2 = names(L.t1), names(L.t2)
    head_src = 'NOME_FANTASIA' if 'NOME_FANTASIA' in n1 | n2 else 'RAZAO_SOCIAL' if 'RAZAO_SOCIAL' in n1 | n2 else None
    x_text = 0
    if 'SLOGAN' in n1 | n2:
        items.append(picture(0, 0, 16, 9, 'SLOGAN'))
        x_text = 18
    if head_src:
        items.append(field(x_text, 0, L.width - x_text, 4, head_src, size=fsize + 1, bold=True))
        y = 4
        if 'ENDERECO' in n1 | n2:
            items.append(field(x_text, y, L.width - x_text, 3.5, 'ENDERECO', size=fsize - 1))
            y += 3.5
        y = max(y, 9.5 if x_text else y) + 0.5
        items.append(line(0, y, L.width, y, 0.2))
        y += 1
    if barcode_src:
        items.append(barcode(0, y, L.width * 0.75, 12, barcode_src, size=fsize))
        y += 13
    skip = set(card_skip) | {'NOME_FANTASIA', 'RAZAO_SOCIAL', 'ENDERECO', 'CID_CONF', 'CEP_C', 'TELEFONE', 'SLOGAN'}
    if barcode_src:
        skip.add(barcode_src)
    rest = [f for f in L.t1 if f.name.upper() not in skip and not f.barcode]
    card, hh = card_items(L, rest, cols=cols, size=fsize, label_w=label_w, y0=y, lines=lines)
    items += card
    if extra:
        items += extra(L, hh)
    L.section('detail', h - 6, items, name=section_name)
    return add(L)


def document(name, t1, rows, t2='', title='', comment=True, row_size=7, head_cols=2, footer=None, landscape=False):
    L = Layout(name, title, landscape=landscape)
    L.t1, L.t2 = fields(t1), fields(t2)
    hn = names(fields(H7))
    src1 = [f for f in L.t1 if f.name.upper() in hn]
    items, y = company_header(L, src1 if src1 else L.t2, table=None if src1 else 2)
    y += 2
    t, y = title_block(L, y, comment)
    items += t
    row_names = [r.strip() for r in rows.split(',')]
    head_fields = [f for f in L.t1 if f.name.upper() not in hn and f.name not in row_names and f.type != 'memo']
    card, y2 = card_items(L, head_fields, cols=head_cols, size=8, y0=y + 1)
    items += card
    y = y2 + 2
    row_fs = [f for f in L.t1 if f.name in row_names]
    head, det = table_rows(L, row_fs, size=row_size)
    items += shift(head, y)
    L.section('pageHeader', y + 6, items)
    L.section('detail', 4.5, det)
    foot = [line(0, 1, L.width, 1, 0.3)]
    fy = 3
    memos = [f for f in L.t1 + L.t2 if f.type == 'memo']
    for f in memos:
        tb = 2 if f in L.t2 else None
        foot.append(field(0, fy, L.width, 5, f.name, size=8, grow=True, table=tb))
        fy += 6
    sig_y = fy + 14
    foot.append(line(10, sig_y, 80, sig_y, 0.2))
    foot.append(text(10, sig_y + 0.5, 70, 4, footer[0] if footer else 'Responsável', size=8, align='center'))
    foot.append(line(L.width - 80, sig_y, L.width - 10, sig_y, 0.2))
    foot.append(text(L.width - 80, sig_y + 0.5, 70, 4, footer[1] if footer else 'Recebido por', size=8,
                     align='center'))
    L.section('reportFooter', sig_y + 6, foot)
    page_footer(L)
    return add(L)


# --- 1 ------------------------------------------------------------------------------
def pergunta_triagem():
    L = Layout('crpPerguntaTriagem', 'Perguntas da Entrevista')
    L.t1 = fields('GORDEM n, TITULO t100, QORDEM n, QUESTAO t255')
    head = [special(0, 0, L.width, 7, 'title', size=14, bold=True, align='center'),
            special(L.width - 45, 0, 45, 4, 'printDate', size=8, align='right', prefix='Emissão: '),
            line(0, 8, L.width, 8, 0.4)]
    L.section('pageHeader', 10, head)
    L.groups.append({'source': 'GORDEM'})
    L.section('groupHeader', 9, [field(0, 2, 10, 5.5, 'GORDEM', size=10, bold=True, suffix='.'),
                                 field(10, 2, L.width - 10, 5.5, 'TITULO', size=10, bold=True),
                                 line(0, 7.8, L.width, 7.8, 0.2)], group=1)
    L.section('detail', 5, [field(4, 0.5, 10, 4.5, 'QORDEM', size=9, suffix=')'),
                            field(14, 0.5, L.width - 14, 4.5, 'QUESTAO', size=9, grow=True)])
    L.section('groupFooter', 3, [], group=1)
    page_footer(L, author=False)
    return add(L)


pergunta_triagem()

# --- 2 ------------------------------------------------------------------------------
def ficha_doacao():
    L = Layout('crpFichaDoacao', 'Ficha de Doação')
    L.t1 = fields(H6 + ', DECLARACAO m, SLOGAN p, FAX, E_MAIL, CID_DOADOR, PROFISS, NOME t80, NOME_SOCIAL t80, '
                  'ENDERECO_D t80, BAIRRO t40, CEP_D, CODIGO_ANO, CODIGO_NR, SEXO, RACA, PAI t80, MAE t80, '
                  'NACIONALIDADE, NATURALIDADE t40, ESTADO_CIVIL, GRAU_INS t40, FONE_RES, FONE_CEL, FONE_COM, '
                  'RAMAL, NASCIMENTO d, RELIGIAO, DATA d, CATEGORIA, DOCUMENTO, NUMERO, BENEFICIARIO t80')
    items, y = company_header(L, L.t1)
    items.append(field(31, y, 70, 4, 'FAX', size=8, prefix='Fax: '))
    items.append(field(101, y, 85, 4, 'E_MAIL', size=8, prefix='E-mail: '))
    y += 5
    t, y = title_block(L, y, False)
    L.section('pageHeader', y + 1, items + t + [line(0, y, L.width, y, 0.4)])
    caps = {'CID_DOADOR': 'Cidade', 'PROFISS': 'Profissão', 'NOME_SOCIAL': 'Nome Social', 'ENDERECO_D': 'Endereço',
            'BAIRRO': 'Bairro', 'CEP_D': 'CEP', 'CODIGO_ANO': 'Ano', 'CODIGO_NR': 'Registro', 'RACA': 'Raça',
            'PAI': 'Pai', 'MAE': 'Mãe', 'NACIONALIDADE': 'Nacionalidade', 'NATURALIDADE': 'Naturalidade',
            'ESTADO_CIVIL': 'Estado Civil', 'GRAU_INS': 'Escolaridade', 'RAMAL': 'Ramal', 'RELIGIAO': 'Religião',
            'DATA': 'Data Doação', 'DOCUMENTO': 'Documento', 'NUMERO': 'Nr. Doação'}
    LABEL_PT.update({k: v for k, v in caps.items() if k not in ('DATA', 'DOCUMENTO')})
    donor = [f for f in L.t1 if f.name in ('NUMERO', 'DATA', 'CODIGO_NR', 'CODIGO_ANO', 'CATEGORIA', 'NOME',
                                            'NOME_SOCIAL', 'NASCIMENTO', 'SEXO', 'RACA', 'ESTADO_CIVIL', 'PAI',
                                            'MAE', 'NACIONALIDADE', 'NATURALIDADE', 'ENDERECO_D', 'BAIRRO', 'CEP_D',
                                            'CID_DOADOR', 'FONE_RES', 'FONE_CEL', 'FONE_COM', 'RAMAL', 'PROFISS',
                                            'GRAU_INS', 'RELIGIAO', 'DOCUMENTO', 'BENEFICIARIO')]
    order = ['NUMERO', 'DATA', 'CODIGO_NR', 'CODIGO_ANO', 'CATEGORIA', 'DOCUMENTO', 'NOME', 'NOME_SOCIAL',
             'NASCIMENTO', 'SEXO', 'RACA', 'ESTADO_CIVIL', 'PAI', 'MAE', 'NACIONALIDADE', 'NATURALIDADE',
             'ENDERECO_D', 'BAIRRO', 'CEP_D', 'CID_DOADOR', 'FONE_RES', 'FONE_CEL', 'FONE_COM', 'RAMAL',
             'PROFISS', 'GRAU_INS', 'RELIGIAO', 'BENEFICIARIO']
    donor.sort(key=lambda f: order.index(f.name))
    for f in donor:
        if f.size == 80:
            f.size = 60
    det, h = card_items(L, donor, cols=2, size=8, y0=1)
    # Here PAI is the donor's father; in every later layout, the antibody screen.
    LABEL_PT['PAI'] = 'PAI'
    det.append(text(0, h + 2, L.width, 4.5, 'Declaração do doador', size=9, bold=True))
    det.append(field(0, h + 7, L.width, 5, 'DECLARACAO', size=8, grow=True, align='justify'))
    L.section('detail', h + 13, det)
    sub = Layout('Questionario')
    sub.t1 = fields('GORDEM n, TITULO t80, QORDEM n, QUESTAO t255')
    sub.width = L.width
    sub.section('reportHeader', 8, [text(0, 1, L.width, 5, 'Questionário da entrevista', size=10, bold=True),
                                    line(0, 6.5, L.width, 6.5, 0.3)])
    sub.groups.append({'source': 'GORDEM'})
    sub.section('groupHeader', 6, [field(0, 1, 8, 4.5, 'GORDEM', size=8, bold=True, suffix='.'),
                                   field(8, 1, L.width - 8, 4.5, 'TITULO', size=8, bold=True)], group=1)
    sub.section('detail', 4.2, [field(4, 0.2, 9, 4, 'QORDEM', size=8, suffix=')'),
                                field(13, 0.2, L.width - 13, 4, 'QUESTAO', size=8, grow=True)])
    subxml = sub.xml('  ')
    L.section('reportFooter', 2, ['<subreport name="Questionario" x="0" y="0">\n' + subxml + '\n</subreport>'])
    L.section('reportFooter', 22, [line(50, 18, L.width - 50, 18, 0.2),
                                   text(50, 18.5, L.width - 100, 4, 'Assinatura do doador', size=8, align='center')])
    page_footer(L)
    return add(L)


ficha_doacao()

# --- 3 ------------------------------------------------------------------------------
def atestado():
    L = Layout('crpAtestadoDoador', 'A T E S T A D O')
    L.t1 = fields(H6 + ', FAX t20, CNPJ t25, SLOGAN p, TEXTO t200, DATA t40')
    items, y = company_header(L, L.t1)
    items.append(field(31, y, 60, 4, 'FAX', size=8, prefix='Fax: '))
    items.append(field(91, y, 60, 4, 'CNPJ', size=8))   # the record writes "CNPJ " itself
    L.section('pageHeader', y + 6, items + [line(0, y + 5, L.width, y + 5, 0.4)])
    L.section('detail', 110, [special(0, 20, L.width, 10, 'title', size=20, bold=True, align='center'),
                              # The record's sentence stops at "para fins de ": the
                              # layout ends it in the same paragraph, with no gap.
                              field(10, 45, L.width - 20, 30, 'TEXTO', size=13, align='justify', grow=True,
                                    suffix='doação voluntária de sangue.'),
                              field(10, 85, L.width - 20, 6, 'DATA', size=12, align='right'),
                              line(50, 105, L.width - 50, 105, 0.2),
                              text(50, 105.5, L.width - 100, 5, 'Assinatura e carimbo', size=9, align='center')])
    L.section('pageFooter', 8, [line(0, 1, L.width, 1, 0.2),
                                special(0, 2, L.width, 4, 'comment', size=7, align='center')])
    return add(L)


atestado()

# --- 4 ------------------------------------------------------------------------------
label('crpEtiquetaDoador', 'NOME_FANTASIA t80, SLOGAN p, NUMERO t30, DOADOR t50, NASCIMENTO d, SEXO t5',
      (90, 40), fsize=8, label_w=22)

# --- 5 ------------------------------------------------------------------------------
def carteira():
    L = Layout('crpCarteiraDoacao', 'Carteira de Doador', page='150x105', margins='5,5,5,5', size=7)
    exams = ', '.join('EXAME%d t40' % i for i in range(1, 13))
    L.t1 = fields('CIDADE t120, NOME t80, Endereco t80, Bairro t80, CODIGO_ANO n, CODIGO_NR t5, '
                  'DATA_NASCIMENTO d, SEXO t20, FONE_RES, FONE_CEL, FONE_COM, RAMAL t20, DATA_DOACAO d, '
                  'GRUPO_SANGUINEO t20, FATOR_RH t20, ' + exams + ', PROXIMA_DOACAO d, ASSINATURA p, HEMOCENTRO t120, '
                  'UNIDADE_ENDERECO t120, RESPONSAVEL t80')
    L.labels = {'across': 1, 'down': 1, 'width': 140, 'height': 95}
    W = L.width
    # The blood bank that issues the card: its name and phone, its address.
    items = [text(0, 0, W, 5, 'CARTEIRA DE DOADOR DE SANGUE', size=11, bold=True, align='center'),
             field(0, 5, W, 4, 'HEMOCENTRO', size=7, align='center'),
             field(0, 9, W, 3.5, 'UNIDADE_ENDERECO', size=6.5, align='center'), line(0, 13, W, 13, 0.3)]
    LABEL_PT.update({'ENDERECO': 'Endereço', 'BAIRRO': 'Bairro', 'DATA_NASCIMENTO': 'Nascimento',
                     'PROXIMA_DOACAO': 'Próxima doação', 'RAMAL': 'Ramal'})
    person = [f for f in L.t1 if f.name in ('NOME', 'Endereco', 'Bairro', 'CODIGO_NR', 'CODIGO_ANO',
                                            'DATA_NASCIMENTO', 'SEXO', 'FONE_RES', 'FONE_CEL', 'FONE_COM', 'RAMAL',
                                            'DATA_DOACAO', 'GRUPO_SANGUINEO', 'FATOR_RH', 'PROXIMA_DOACAO')]
    # The donor's city after the rest: the heading names the blood bank.
    person += [f for f in L.t1 if f.name == 'CIDADE']
    for f in person:
        f.size = min(f.size, 60)
    card, y = card_items(L, person, cols=2, size=7, label_w=22, y0=14.5)
    items += card
    items.append(line(0, y + 1, W, y + 1, 0.2))
    items.append(text(0, y + 1.5, W, 4, 'Exames', size=7, bold=True))
    y += 5.5
    for i in range(12):
        items.append(field((i % 3) * W / 3, y + (i // 3) * 3.8, W / 3 - 1, 3.8, 'EXAME%d' % (i + 1), size=6.5))
    y += 4 * 3.8 + 2
    items.append(picture(W - 50, y, 45, 10, 'ASSINATURA'))
    # The unit's responsible physician, named on the line.
    items.append(line(W - 55, y + 11, W, y + 11, 0.2))
    items.append(field(W - 55, y + 11.5, 55, 3.5, 'RESPONSAVEL', size=6.5, align='center'))
    items.append(text(W - 55, y + 15, 55, 3.5, 'Responsável', size=6.5, align='center'))
    L.section('detail', 95, items)
    return add(L)


carteira()

# --- 6, 7 ---------------------------------------------------------------------------
add(listing('crpLisBDDS', 'DATA dt, ETIQUETA_BOLSA t20, TIPAGEM t15, CODIGO_SUS t5, DATA_NAS dt, SEXO t10, NOME t80, '
                          'CODIGO n, FASE t80, MOTIVO t255', landscape=True))
add(listing('crpLisBMTS', 'DATA dt, ETIQUETA_BOLSA t20, MOTDESCRICAO t60, COMPDESCRICAO t60, MOTIVO t255',
            landscape=True))

# --- 8, 9 ---------------------------------------------------------------------------
LABEL_PT.update({'COLETA1': 'Coleta', 'COLETA2': 'Obs.', 'ANTI_COAGULANTE': 'Anticoag.', 'ARMAZENAMENTO': 'Armazen.'})


def coleta_extra(L, y):
    return []


label('crpEtiquetaColeta', 'RAZAO_SOCIAL t80, ENDERECO t80, CODIGO t30 bc, DESCRICAO t30, DOADOR t60, '
                           'COLETA1 t50, COLETA2 t80', (80, 45), barcode_src='CODIGO', fsize=7, label_w=14)
def registro_extra(L, y):
    # The registration with its category is the longest text: one full line.
    return [field(0, y + 0.5, L.width, 4.4, 'CATEGORIA', size=8)]


label('crpEtiquetaProComponente', 'DESCRICAO t80, ANTI_COAGULANTE t20, VOLUME dbl, ARMAZENAMENTO t20, '
                                  'VENCIMENTO d, CODIGO t20 bc, CATEGORIA t40', (100, 50), barcode_src='CODIGO',
      fsize=8, cols=2, label_w=17, title='Etiquetas do Processamento de Bolsa', card_skip=('CATEGORIA',),
      extra=registro_extra, lines={'DESCRICAO': 2, 'ARMAZENAMENTO': 1})


# --- 10, 11, 12 ---------------------------------------------------------------------
BOLSA = (H6 + ', INSTRUCOES_BOLSA m, SOROLOGIA_BOLSA m, SLOGAN p, ETIQUETA_BOLSA t20, ETIQUETA_CODE t20 bc, '
         'COMPONENTE t50, ARMAZENAMENTO t20, VOLUME n, FATOR_RH t20, GRUPO t20, VENCIMENTO dt, DATA d, '
         'CATEGORIA t20, PAI t20, INICIAIS t80, CODIGO_NR n, CODIGO_ANO n, SANGUE_TOTAL_PESO n, HORA_INICIO tm, '
         'FABRICANTE_NOME t120, FABRICANTE_LOTE t20, VENCIMENTO_BOLSA d, ANTI_COAGULANTE t20, '
         'ANTI_COAGULANTE_VOLUME n, TIPO t20, COMPONENTE_CODE t20 bc, CLASSIFICACAO_TRIAGEM t3, USO_ESPECIFICO n, '
         'HEMOLISINA t8, BENEFICIAMENTO t50, FENOTIPAGEM t80')


def bag_label(name, decl, stem_cell=False, section_name='Section17', title=''):
    L = Layout(name, title, page='100x110', margins='3,3,3,3', size=7)
    L.t1 = fields(decl)
    L.labels = {'across': 1, 'down': 1, 'width': 94, 'height': 104}
    W = L.width
    n = names(L.t1)
    it = [picture(0, 0, 16, 9, 'SLOGAN'),
          field(18, 0, W - 18, 4, 'NOME_FANTASIA', size=8, bold=True),
          field(18, 4, W - 18, 3, 'RAZAO_SOCIAL', size=6),
          field(18, 7, W - 18, 3, 'ENDERECO', size=6),
          line(0, 10.5, W, 10.5, 0.2),
          text(0, 11, 30, 3.5, 'Etiqueta da bolsa', size=6),
          barcode(0, 14, 46, 10, 'ETIQUETA_CODE', size=7),
          text(48, 11, 30, 3.5, 'Componente', size=6),
          barcode(48, 14, 46, 10, 'COMPONENTE_CODE', size=7),
          # Two lines: the longest component names wrap once.
          field(0, 24.2, W, 7.8, 'COMPONENTE', size=9, bold=True, align='center', name='fldComponente'),
          field(0, 32, 22, 9, 'GRUPO', size=20, bold=True, align='center'),
          field(22, 32, 22, 9, 'FATOR_RH', size=12, bold=True, align='center vcenter'),
          text(46, 32, 14, 4, 'Volume:', size=8, bold=True, name='txtVolume'),
          field(60, 32, 14, 4, 'VOLUME', size=8, suffix=' mL', name='fldVolume'),
          field(46, 36.5, W - 46, 4.5, 'BENEFICIAMENTO', size=9, name='fldBeneficiamento'),
          line(0, 42, W, 42, 0.2)]
    doador_src = 'INICIAIS'
    rows = [('Doador', 'INICIAIS'), ('Coleta', 'DATA'), ('Vencimento', 'VENCIMENTO'),
            ('Categoria', 'CATEGORIA'), ('Armazen.', 'ARMAZENAMENTO'), ('PAI', 'PAI'),
            ('Registro', 'CODIGO_NR'), ('Ano', 'CODIGO_ANO'),
            # The whole blood's volume, worked out from its weight.
            ('CD34 pré' if stem_cell else 'Vol. ST', 'CD34_PRE' if stem_cell else 'SANGUE_TOTAL_PESO'),
            ('Término' if stem_cell else 'Início', 'HORA_FINAL' if stem_cell else 'HORA_INICIO'),
            ('Fabricante', 'FABRICANTE_NOME'), ('Lote', 'FABRICANTE_LOTE'), ('Venc. bolsa', 'VENCIMENTO_BOLSA'),
            ('Anticoag.', 'ANTI_COAGULANTE'), ('Vol. anticoag.', 'ANTI_COAGULANTE_VOLUME'), ('Tipo', 'TIPO'),
            ('Triagem', 'CLASSIFICACAO_TRIAGEM'), ('Uso específico', 'USO_ESPECIFICO'),
            ('Hemolisinas', 'HEMOLISINA')]
    if stem_cell:
        rows.insert(7, ('Nascimento', 'NASCIMENTO'))
        rows.remove(('Registro', 'CODIGO_NR'))
    else:
        # The registration reads number.year in one cell, as everywhere.
        rows.remove(('Ano', 'CODIGO_ANO'))
    if 'FENOTIPAGEM' in n:
        rows.append(('Fenotipagem', 'FENOTIPAGEM'))
    y, c = 43, 0
    for cap, src in rows:
        full = src in ('INICIAIS', 'FABRICANTE_NOME', 'FENOTIPAGEM')
        if full and c:
            y += 3.3
            c = 0
        x = c * W / 2
        # A caption with nothing under it is left out.
        it.append(text(x, y, 18, 3.3, cap + ':', size=6, bold=True, **{'with': src}))
        if src == 'CODIGO_NR':
            it.append(field(x + 18, y, 10, 3.3, 'CODIGO_NR', size=6.5, align='right'))
            it.append(field(x + 28, y, W / 2 - 29, 3.3, 'CODIGO_ANO', size=6.5, prefix='.', format='00'))
        elif src == 'USO_ESPECIFICO':
            # A flag: said when set (the label's record leaves it empty otherwise).
            it.append(text(x + 18, y, W / 2 - 19, 3.3, 'Sim', size=6.5, **{'with': src}))
        else:
            it.append(field(x + 18, y, (W if full else W / 2) - 19, 3.3, src, size=6.5,
                            name='fldDoador' if src == doador_src else None,
                            suffix=' mL' if src in ('SANGUE_TOTAL_PESO', 'ANTI_COAGULANTE_VOLUME') else None,
                            format='0' if src == 'SANGUE_TOTAL_PESO' else None))
        if full:
            y += 3.3
        else:
            c += 1
            if c == 2:
                c = 0
                y += 3.3
    if c:
        y += 3.3
    it.append(line(0, y + 0.5, W, y + 0.5, 0.2))
    it.append(field(0, y + 1, W / 2 - 1, 104 - y - 1, 'INSTRUCOES_BOLSA', size=5.5))
    it.append(field(W / 2, y + 1, W / 2, 104 - y - 1, 'SOROLOGIA_BOLSA', size=5.5))
    L.section('detail', 104, it, name=section_name)
    return add(L)


bag_label('crpEtiquetaBolsa', BOLSA)
bag_label('crpEtiquetaBolsaSC', BOLSA.replace('CODIGO_NR n', 'NASCIMENTO d').replace('SANGUE_TOTAL_PESO n', 'CD34_PRE t20')
          .replace('HORA_INICIO tm', 'HORA_FINAL tm').replace('INICIAIS t80', 'INICIAIS t120'),
          stem_cell=True, section_name=None)
bag_label('crpEtiquetaBolsaBeneficiada', BOLSA.replace(', FENOTIPAGEM t80', ''))

# --- 13 -----------------------------------------------------------------------------
LABEL_PT.update({'HORA': 'Hora', 'AP_QUA_ENF': 'Apto/Quarto/Enf.', 'DATA_NASC': 'Nascimento',
                 'COOMBS_DIRETO': 'Coombs Direto', 'AUTO_ANTICORPO': 'Autoanticorpo', 'ANT1_TIPO': 'Anticorpo 1',
                 'ANT1_SOBRESCRITO': 'Sobrescrito', 'ANT1_SUBSCRITO': 'Subscrito', 'ANT2_TIPO': 'Anticorpo 2',
                 'ANT2_SOBRESCRITO': 'Sobrescrito', 'ANT2_SUBSCRITO': 'Subscrito', 'DOADOR_INICIAIS': 'Iniciais',
                 'SEGMENTO_BOLSA': 'Segm.', 'BOLSA_GRUPO': 'ABO', 'BOLSA_FATOR_RH': 'Rh', 'PROVA_CRUZADA': 'Prova Cruz.',
                 'BOLSA_VOLUME': 'Vol.', 'BOLSA_BENEFIC': 'Benef.', 'EXAME_DATA': 'Data Exame',
                 'EXAME_HORA': 'Hora', 'EXAME_RESPONSAVEL': 'Responsável'})
document('crpTraBolsas',
         'DATA dt, HORA tm, PRONTUARIO, ATENDIMENTO, AGENCIA t60, AP_QUA_ENF, LEITO, CONVENIO t60, MEDICO t80, '
         'RECEPTOR t80, DATA_NASC d, SEXO, GRUPO, FATOR_RH, PAI, COOMBS_DIRETO, AUTO_ANTICORPO, ANT1_TIPO, '
         'ANT1_SOBRESCRITO, ANT1_SUBSCRITO, ANT2_TIPO, ANT2_SOBRESCRITO, ANT2_SUBSCRITO, COMPONENTE t40, '
         'DOADOR_NR n, DOADOR_ANO n, DOADOR_INICIAIS t10, ETIQUETA_BOLSA, SEGMENTO_BOLSA t10, BOLSA_GRUPO t5, '
         'BOLSA_FATOR_RH t5, PROVA_CRUZADA t15, BOLSA_VOLUME n, BOLSA_BENEFIC t20, EXAME_DATA d, EXAME_HORA tm, '
         'EXAME_RESPONSAVEL t30',
         'COMPONENTE, DOADOR_NR, DOADOR_ANO, DOADOR_INICIAIS, ETIQUETA_BOLSA, SEGMENTO_BOLSA, BOLSA_GRUPO, '
         'BOLSA_FATOR_RH, PROVA_CRUZADA, BOLSA_VOLUME, BOLSA_BENEFIC, EXAME_DATA, EXAME_HORA, EXAME_RESPONSAVEL',
         t2=H6 + ', SLOGAN p, SOROLOGIA_BOLSA m, MEDICO t80', row_size=6.5, head_cols=3,
         title='PEDIDO DE TRANSFUSÕES SANGUÍNEAS',
         footer=('Médico solicitante', 'Responsável pela transfusão'))

# --- 14, 15 -------------------------------------------------------------------------
LABEL_PT.update({'BO_GRUPO': 'Grupo bolsa', 'BO_FATOR_RH': 'Rh bolsa', 'TRATAMENTO': 'Tratamento',
                 'COMPOSICAO': 'Composição', 'LEITO': 'Leito'})
label('crpEtiquetaTransfusao', 'ETIQUETA_BOLSA, COMPONENTE t50, VOLUME n, BENEFICIAMENTO t50, RECEPTOR t80, GRUPO, '
                               'FATOR_RH, AGENCIA t60, LEITO, AP_QUA_ENF, PRONTUARIO, BO_GRUPO, BO_FATOR_RH, '
                               'EXAME_DATA d, EXAME_HORA tm, EXAME_RESPONSAVEL t40',
      (100, 70), t2='RAZAO_SOCIAL t80, SLOGAN p', fsize=7, cols=2, label_w=20, lines={'COMPONENTE': 2})


def pool_extra(L, y):
    return [line(0, y + 0.5, L.width, y + 0.5, 0.2),
            field(0, y + 1, L.width * 0.3, 3.5, 'VALIDADE_POOL', size=6.5, table=2, prefix='Validade (h): '),
            field(0, y + 4.5, L.width, 74 - y - 4.5 - 6, 'INSTRUCOES_BOLSA', size=6, table=2)]


label('crpEtiquetaPool', 'COMPONENTE_CODE t20 bc, COMPONENTE t50, VOLUME n, VENCIMENTO dt, TRATAMENTO t40, COMPOSICAO m',
      (100, 80), t2=H6 + ', SLOGAN p, VALIDADE_POOL n, INSTRUCOES_BOLSA m', barcode_src='COMPONENTE_CODE', fsize=7,
      cols=1, label_w=20, extra=pool_extra, lines={'COMPONENTE': 2})

# --- 16, 17 -------------------------------------------------------------------------
LABEL_PT.update({'TIPO_SANGUINEO': 'Tipo Sang.'})
document('crpBolCedida', H7 + ', SOROLOGIA_BOLSA m, DATA d, DOCUMENTO t20, DESTINO t80, RESPONSAVEL t80, '
                             'DOADOR_NR n, DOADOR_ANO n, INICIAIS t10, ETIQUETA_BOLSA t20, DATA_DOACAO d, '
                             'TIPO_SANGUINEO t20, COMPONENTE_SANGUINEO t80, SEGMENTO t20, VOLUME n',
         'DOADOR_NR, DOADOR_ANO, INICIAIS, ETIQUETA_BOLSA, DATA_DOACAO, TIPO_SANGUINEO, COMPONENTE_SANGUINEO, '
         'SEGMENTO, VOLUME', title='CONTROLE DE TRANSFERÊNCIA DE HEMOCOMPONENTES', comment=False,
         footer=('Responsável pela expedição', 'Recebido por'))
document('crpEnvRadiologia', H7 + ', DATA d, DOCUMENTO t20, RESPONSAVEL t80, INICIAIS t10, ETIQUETA_BOLSA t20, '
                                  'TIPO_SANGUINEO t20, COMPONENTE_SANGUINEO t80, SEGMENTO t20, VOLUME n',
         'INICIAIS, ETIQUETA_BOLSA, TIPO_SANGUINEO, COMPONENTE_SANGUINEO, SEGMENTO, VOLUME',
         title='CONTROLE DE ENVIO DE HEMOCOMPONENTES PARA IRRADIAÇÃO', comment=False,
         footer=('Responsável pelo envio', 'Recebido por'))


# --- 18 -----------------------------------------------------------------------------
def listagem():
    L = Layout('crpListagem', 'Listagem')
    L.t1 = fields('CODIGO i32, NOME t80, CODIGO_SHT t20')
    W = L.width
    head = [special(0, 0, W - 45, 7, 'title', size=14, bold=True),
            special(W - 45, 0, 45, 4, 'printDate', size=8, align='right', prefix='Emissão: '),
            special(W - 45, 4, 45, 4, 'pageOfPages', size=8, align='right'),
            text(0, 10, 20, 4.5, 'Código', size=9, bold=True, align='right'),
            text(24, 10, 110, 4.5, 'Descrição', size=9, bold=True, name='Coluna1'),
            text(138, 10, 40, 4.5, 'Cód. SHT', size=9, bold=True, name='Coluna2'),
            line(0, 15, W, 15, 0.4)]
    L.section('pageHeader', 16.5, head)
    L.section('detail', 5, [field(0, 0.5, 20, 4.5, 'CODIGO', size=9, align='right'),
                            field(24, 0.5, 110, 4.5, 'NOME', size=9, grow=True, name='dados1'),
                            field(138, 0.5, 40, 4.5, 'CODIGO_SHT', size=9, grow=True, name='dados2')])
    L.section('reportFooter', 8, [line(0, 1, W, 1, 0.3),
                                  '<sum %s/>' % attrs(x=0, y=1.5, w=80, h=4.5, op='count', size=8, bold=True,
                                                       prefix='Registros: ')])
    page_footer(L, author=True)
    return add(L)


listagem()

# --- 19 - 25 ------------------------------------------------------------------------
add(listing('crpProfissao', 'Nome t80', comment=False, author=False))
add(listing('crpCauRejeicao', 'CODIGO_SHT t10, DESCRICAO t80, TEMPO n, GRUPO t30', comment=False, author=False))
add(listing('crpCidade', 'Nome t80, Estado t20', comment=False, author=False))
add(listing('crpRestricao', 'Variavel t30, Condicao t10, Valor t20, Mensagem t80, Causa_Rejeicao t40, Tempo n',
            comment=False, author=False, landscape=True))
add(listing('crpQuestao', 'GORDEM n, TITULO t80, GSITUACAO t10, QORDEM n, QUESTAO t120, QSITUACAO t10, '
                          'RESPOSTA_REJEICAO t10, CAUSA_REJEICAO t40, TEMPO n',
            title='Lista de Questões da Entrevista', comment=False, author=False, landscape=True,
            group=('TITULO', 'Grupo')))
add(listing('crpFuncionario', 'Codigo n, Nome t80, Numero n, Situacao t20', title='Listagem de Funcionários',
            comment=False, author=False))
add(listing('crpConDoadores', 'DOADOR t80, FONE_COMERCIAL t20, FONE_RESIDENCIAL t20, FONE_CELULAR t20, CIDADE t40',
            CS, title='Listagem de Convocação de Doadores'))

# --- 26 - 31 ------------------------------------------------------------------------
stat('crpEstTriReiEnfermeira', 'ENFERMEIRA t60, DATA d, QTDE n, NRFLUXO n', 2, group=('ENFERMEIRA', 'Entrevistador(a)'),
     sums=('QTDE', 'NRFLUXO'))
stat('crpEstGenDoadores', 'DATA d, NR_DOACAO_M n, NR_DOACAO_F n, NR_NDOACAO_M n, NR_NDOACAO_F n', 7,
     sums=('NR_DOACAO_M', 'NR_DOACAO_F', 'NR_NDOACAO_M', 'NR_NDOACAO_F'))
stat('crpEstIdaDoador', 'DATA d, D_18A29 n, D_ACIMA29 n, ND_18A29 n, ND_ACIMA29 n', 7,
     sums=('D_18A29', 'D_ACIMA29', 'ND_18A29', 'ND_ACIMA29'))
stat('crpEstIntercorrencias', 'INTERCORRENCIA t80, DATA d, TOTAL n, MQTDE n, FQTDE n', 3,
     group=('INTERCORRENCIA', 'Intercorrência'), sums=('TOTAL', 'MQTDE', 'FQTDE'))
stat('crpEstFluIntFlebotomista', 'FLEBOTOMISTA t60, DATA d, QTDE n, NFLUXO n', 2,
     group=('FLEBOTOMISTA', 'Flebotomista'), sums=('QTDE', 'NFLUXO'))
stat('crpEstTipDoacao', 'RAZAO_SOCIAL t80, DATA d, D_1VEZ n, ND_1VEZ n, D_REP n, ND_REP n, D_ESP n, ND_ESP n', 0,
     sums=('D_1VEZ', 'ND_1VEZ', 'D_REP', 'ND_REP', 'D_ESP', 'ND_ESP'), t2=CS + ', SLOGAN p')

# --- 47 - 53 ------------------------------------------------------------------------
add(listing('crpLivColeta', 'DATA d, CODIGO_NR, CODIGO_ANO, BOLSA, NOME t80, SEXO, NASCIMENTO d, TIPO_DOACAO, HTO, '
                            'PULSO, PRESSAO_ARTERIAL, TEMPERATURA, BENEFICIARIO t80, INTERCORRENCIAS t80, SEGMENTO, '
                            'FUNCIONARIO_PUNCAO t40, FUNCIONARIO_RETIRADA t40, NR_DOACAO n', CS,
            title='Livro de Coleta', comment=False, author=False, landscape=True))
add(listing('crpLivProcessamento', 'DATA d, CODIGO_NR, CODIGO_ANO, BOLSA, INICIAIS, HORA_INICIO, HORA_TERMINO, '
                                   'RESPUNCAO t40, RESRETIRADA t40, HOMOGENEIZADOR, SEGMENTO, TIPO, FABRICANTE_NOME t40, '
                                   'FABRICANTE_LOTE, VENCIMENTO, DATAPRO, HORA, HORA_FINAL, RESPRO t40, '
                                   'SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS, HEMACIAS_PESO, PLASMA_TIPO, PLASMA_PESO_PRE, '
                                   'PLASMA_PESO_POS, PLAQUETAS_PESO, CRIOPRECIPITADO_PESO, OCORRENCIAS_OBSERVACOES t255',
            CS, title='Livro de Processamento', comment=False, author=False, landscape=True))
add(listing('crpLivLiberacao', 'DATA_CONFERENCIA1, HEMOCOMPONENTE t40, BOLSA, GRUPO_SANGUINEO, FATOR_RH, SEGMENTO, '
                               'CODCOMPONENTE, DATA_CONFERENCIA2, FUNCCONF1 t40, FUNCCONF2 t40', CS,
            title='Livro de Liberação', comment=False, author=False, landscape=True))
add(listing('crpLivInutilizado', 'DATA, CODIGO_NR, CODIGO_ANO, INICIAIS, GRUPO_SANGUINEO, FATOR_RH, BOLSA, SEGMENTO, '
                                 'TIPO, MOTIVO t80, RESPONSAVEL t40, HEMOCOMPONENTES m', CS,
            title='Livro de Inutilização', comment=False, author=False, landscape=True))
add(listing('crpLivDestinoComponente', 'DATA, BOLSA, COMPONENTE_SANGUINEO t60, DATA_MOVIMENTO, DOCUMENTO, '
                                       'DESTINO t60, RECEPTOR t60', CS + ', SLOGAN p',
            title='Livro de Destino de Hemocomponentes', comment=False, author=False, landscape=True))
TRA = ('DATA_TERMINO, HORA_TERMINO, DATA, PACIENTE t80, DATANASC, HOSPITAL t60, REGISTRO, MEDICO t60, APTO, '
       'CATEGORIA, TIPO_SANGUINEO, RH, PAI, ANTICORPO1, ANTICORPO2, COMBOD, IDANTICORPO, PROVA, COMPONENTE t50, '
       'BENEFICIAMENTO t40, POOL, DOADOR t60, INICIAIS, ETIQUETA_BOLSA, ABO_COMPONENTE, RH_COMPONENTE, '
       'PAI_COMPONENTE, VOLUME, RESPONSAVEL t60')
add(listing('crpLivTraOvd', TRA, CS, title='Livro de Transfusão', comment=False, author=False, landscape=True))
add(listing('crpLivTransfusao', TRA, CS, title='Livro de Transfusão', comment=False, author=False, landscape=True))

# --- 54 - 59 ------------------------------------------------------------------------
add(listing('crpReaAdversas', H7 + ', DATA d, HORA_INICIO tm, DOADOR t80, FONE_COMERCIAL t20, FONE_RESIDENCIAL t20, '
                                   'FONE_CELULAR t20, INTERCORRENCIA t60', landscape=True))
add(listing('crpCarteiraPendente', H7 + ', DATA d, NUMERO t20, DOADOR t80, DATA_IMPRESSAO d'))
add(listing('crpFreDoadores', H7 + ', DOADOR t80, CODIGO_NR t10, CODIGO_ANO t10, DOACOES m'))
add(listing('crpAutoexclusao', 'AutoExclusao d, Data d, Nome t80, Codigo_nr t10, Codigo_ano t10, Codigo_sus t20'))
add(listing('crpReposicoes', 'BENEFICIARIO t160, AGENCIA t80, GRUPO t20, DATA d, DOADOR t80, NR_DOACAO i32', H7,
            title='Listagem de Reposições', landscape=True))
add(listing('crpLisTraAgencia', 'DATA d, MEDICO t40, CONVENIO t30, PRONTUARIO t15, ATENDIMENTO t15, LEITO t10, '
                                'QUARTO t10, RECEPTOR t60, NASCIMENTO d, COMPONENTE t40, RESERVADO n, '
                                'RESERVA_DEVOLVIDA n, TRANSFUNDIDO n', H7, landscape=True, title='Listagem de Transfusões',
            sums=('RESERVADO', 'RESERVA_DEVOLVIDA', 'TRANSFUNDIDO')))


# --- layout files the statistics window fetches at run time (served from
# the program's folder by default; not compiled in) -------------------------------
FILES = []


def stat_file(name, t1, title, formulas=0, sums=('QTDE',), group=None):
    fl = []
    if formulas:
        fl = [('Formula%d' % i, "''") for i in range(1, formulas)] + [('AgruparMeses', "'Não'")]
    L = listing(name, t1, CS, title=title, group=group, sums=sums, formulas=fl)
    FILES.append(L)
    return L


for plain, monthly, cols, title, group, nf in [
    ('crpEstInaDoacao', 'crpEstInaDoaResumido', 'DESCRICAO t100, DATA %s, SEXO t20, QTDE n',
     'Inaptidões para doação de sangue', ('DESCRICAO', 'Causa'), 2),
    ('crpEstTipBolsa', 'crpEstTipBolResumido', 'TIPO t60, DATA %s, QTDE n', 'Tipo de bolsa coletada',
     ('TIPO', 'Tipo de bolsa'), 0),
    ('crpEstVolHomogeneizador', 'crpEstVolHomResumido', 'HEMOMIX t20, DATA %s, QTDE n',
     'Volume coletado por homogeneizador', ('HEMOMIX', 'Homogeneizador'), 0),
    ('crpEstHemProduzidos', 'crpEstHemProResumido', 'DESCRICAO t80, DATA %s, QTDE n',
     'Hemocomponentes produzidos', ('DESCRICAO', 'Hemocomponente'), 0),
    ('crpEstProFuncionario', 'crpEstProFunResumido', 'NOME t80, DATA %s, QTDE n', 'Produção dos funcionários',
     ('NOME', 'Funcionário'), 0),
    ('crpEstImuHemTipagem', 'crpEstImuHemTipResumido', 'DESCRICAO t40, DATA %s, QTDE n',
     'Tipagem sanguínea de doadores', ('DESCRICAO', 'Tipagem'), 0),
    ('crpEstProHemPlaProcessados', 'crpEstProHemPlaProResumido', 'DESCRICAO t100, DATA %s, QTDE n',
     'Unidades de plasma produzidas', ('DESCRICAO', 'Classe'), 0),
]:
    stat_file(plain, cols % 'd', title, nf, group=group)
    stat_file(monthly, cols % 't20', title + ' (por mês)', 0, group=group)
stat_file('crpEstHemInutilizados', 'COMPONENTE t80, MOTIVO t80, QTDE n', 'Hemocomponentes inutilizados',
          group=('COMPONENTE', 'Hemocomponente'))


def main():
    names_ = []
    for L in LAYOUTS:
        path = os.path.join(HERE, L.name + '.xml')
        with open(path, 'w', encoding='utf-8') as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + L.xml() + '\n')
        names_.append(L.name)
    with open(QRC, 'w', encoding='utf-8') as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/layouts">\n')
        for n in sorted(names_):
            f.write('    <file alias="%s.xml">../../layouts/%s.xml</file>\n' % (n, n))
        f.write('</qresource>\n</RCC>\n')
    os.makedirs(os.path.join(HERE, 'files'), exist_ok=True)
    for L in FILES:
        with open(os.path.join(HERE, 'files', L.name + '.rpt'), 'w', encoding='utf-8') as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + L.xml() + '\n')
    print('%d layouts, %d layout files' % (len(names_), len(FILES)))


if __name__ == '__main__':
    main()
