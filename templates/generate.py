#!/usr/bin/env python3
"""Writes the program's own document templates into this folder.

The program fetches each template by name from the address of the INI key
DocumentReport (section Others) and fills it: the reports and the card
letter by form-field name (the document must hold as many form fields as the
program fills, each name once), the letters' run by mail merge (the columns
of its data file). The files are OpenDocument text packages under the names
the program asks for (".doc"). A site replaces them with its own, under the
same names, at its DocumentReport address. Run it from anywhere:
    python3 templates/generate.py
"""
import os
import re
import zipfile
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
      ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
      ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
      ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
      ' xmlns:field="urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0"'
      ' office:version="1.3"')

STYLES = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles {NS}><office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Sans" fo:font-size="11pt"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph" style:class="text"><style:paragraph-properties fo:margin-bottom="0.2cm"/></style:style>
<style:style style:name="Titulo" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.6cm"/><style:text-properties fo:font-size="14pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Direita" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="Texto" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="justify" fo:margin-top="0.4cm"/></style:style>
<style:style style:name="Centro" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="0cm"/></style:style>
<style:style style:name="Assinatura" style:family="paragraph" style:parent-style-name="Centro"><style:paragraph-properties fo:margin-top="1.5cm"/></style:style>
</office:styles><office:automatic-styles>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2.5cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2cm"/></style:page-layout>
</office:automatic-styles><office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles></office:document-styles>
'''

MANIFEST = '''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">
<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
'''


def campo(nome):
    """A text form field the program fills by name."""
    return (f'<field:fieldmark-start text:name={quoteattr(nome)} field:type="vnd.oasis.opendocument.field.FORMTEXT"/>'
            f'<field:fieldmark-separator/>{escape(nome)}<field:fieldmark-end/>')


def coluna(nome):
    """A merge field of the letters' data file."""
    return (f'<text:database-display text:table-name="" text:table-type="table" text:column-name={quoteattr(nome)}>'
            f'«{escape(nome)}»</text:database-display>')


def texto(t):
    """Plain text; a run of blanks stays as wide as typed."""
    return re.sub(r'  +', lambda m: f' <text:s text:c="{len(m.group()) - 1}"/>', escape(t))


def p(partes, estilo='Standard'):
    """A paragraph of plain texts and fields (strings starting with '<')."""
    corpo = ''.join(x if x.startswith('<') else texto(x) for x in partes)
    return f'<text:p text:style-name="{estilo}">{corpo}</text:p>'


def grava(nome, paragrafos):
    content = (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {NS}>'
               '<office:automatic-styles/><office:body><office:text>' + ''.join(paragrafos)
               + '</office:text></office:body></office:document-content>\n')
    caminho = os.path.join(HERE, nome)
    # Fixed dates, so that the same text gives the same file.
    data = (2026, 1, 1, 0, 0, 0)
    with zipfile.ZipFile(caminho + '.tmp', 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype', data), 'application/vnd.oasis.opendocument.text',
                   compress_type=zipfile.ZIP_STORED)
        for arquivo, texto in (('content.xml', content), ('styles.xml', STYLES),
                               ('META-INF/manifest.xml', MANIFEST)):
            z.writestr(zipfile.ZipInfo(arquivo, data), texto.encode('utf-8'), compress_type=zipfile.ZIP_DEFLATED)
    os.replace(caminho + '.tmp', caminho)


# The exam report of a donation whose card is held: the unit that issues it
# (its register's name, address, phone and CNPJ), the fields of the donor,
# the blood type and each exam of the panel db/create gives a new site (step
# 037 of db/upgrade.d gives each one its report legend and field, "Campo no
# modelo do laudo" in Parâmetros > Sorologia > Exame): an exam with a general
# legend fills two fields, its own and one ending in "P" (its reactive line),
# a single-word one its own; the irregular antibody screen "PAI" and the
# antibodies found. Every other exam of the panel (one added later, or
# without a field of its own here) is a line of the field EXAMES, so that it
# is on the report without this template being edited. The responsible
# physician signs it. The program fills only the fields a template holds: a
# site's template may drop any of them, or give an exam a field of its own.
PAINEL_GERAL = ['HIV', 'HBSAG', 'ANTIHBC', 'HCV', 'CHAGAS', 'SIFILIS', 'HTLV']
grava('ovd_recepcao_laudo_geral_do_doador.doc', [
    p([campo('UNIDADE')], 'Titulo'),
    p([campo('UNIDADE_ENDERECO')]),
    p(['Telefone: ', campo('UNIDADE_TELEFONE'), '    CNPJ: ', campo('UNIDADE_CNPJ')]),
    p(['LAUDO DE EXAMES DO DOADOR'], 'Titulo'),
    p(['Doador(a): ', campo('Nome'), '    Registro: ', campo('Registro')]),
    p(['Sexo: ', campo('Sexo'), '    Nascimento: ', campo('Nascimento')]),
    p(['Data da doação: ', campo('DataDoacao')]),
    p(['Grupo sanguíneo: ', campo('GRUPO_SANGUINEO'), '    Fator Rh ', campo('FATOR_RH')]),
    p(['Exames sorológicos'], 'Texto'),
] + [p([campo(c), campo(c + 'P')]) for c in PAINEL_GERAL] + [
    p(['Hemoglobina S: ', campo('HBS')]),
    p(['Pesquisa de anticorpos irregulares: ', campo('PAI'), ' ', campo('PAI_ANTICORPO')]),
    p([campo('EXAMES')]),
    p([campo('LAUDO_ANEXO')], 'Texto'),
    p(['Emitido em ', campo('DataLaudo')], 'Direita'),
    p(['_' * 45], 'Assinatura'),
    p([campo('RESPONSAVEL')], 'Centro'),
    p(['Médico(a) responsável'], 'Centro'),
])

# The letter sent with the donor's card, signed by the unit.
grava('ovd_recepcao_carta_enviar_carteira_doacao.doc', [
    p(['Data: ', campo('DataEnvio')], 'Direita'),
    p([campo('Nome')]),
    p([campo('Endereço'), ' - ', campo('Bairro')]),
    p(['CEP ', campo('CEP'), ' - ', campo('CidadeEstado')]),
    p([campo('Saudacao'), ','], 'Texto'),
    p(['Agradecemos a sua doação de sangue de ', campo('DataDoação'),
       '. Segue com esta carta a sua carteira de doador, com o seu tipo sanguíneo: '
       'guarde-a e apresente-a na sua próxima doação.'], 'Texto'),
    p(['Atenciosamente,'], 'Texto'),
    p([campo('UNIDADE')], 'Standard'),
    p([campo('UNIDADE_ENDERECO')], 'Standard'),
    p(['Telefone: ', campo('UNIDADE_TELEFONE')], 'Standard'),
])

# The letters' run (Ferramentas > Cartas > Receber laudo): one letter per
# donor marked, from the columns of its data file, signed by the unit.
grava('ovd_recepcao_carta_receber_laudo.doc', [
    p(['Data: ', coluna('DataEnvio')], 'Direita'),
    p([coluna('Nome'), ' (', coluna('Sexo'), ')']),
    p([coluna('Endereço'), ' - ', coluna('Bairro')]),
    p(['CEP ', coluna('CEP'), ' - ', coluna('Cidade'), ' - ', coluna('Estado')]),
    p(['Prezado(a) doador(a),'], 'Texto'),
    p(['Agradecemos a sua doação de sangue de ', coluna('DataDoação'),
       '. O laudo dos exames do seu sangue está pronto: procure o hemocentro, com um documento de '
       'identidade, para recebê-lo.'], 'Texto'),
    p(['Atenciosamente,'], 'Texto'),
    p([coluna('UNIDADE')], 'Standard'),
    p([coluna('UNIDADE_ENDERECO')], 'Standard'),
    p(['Telefone: ', coluna('UNIDADE_TELEFONE')], 'Standard'),
])
