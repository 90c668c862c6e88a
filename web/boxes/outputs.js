// The boxes page's outputs (`BrennholtCompositeOutputs.create(page)`): the production records of
// the marked boxes, and what the output buttons do with them: add them to the nesting, send them
// to CorelDRAW, save SVG or DXF, print the A4 production pages (through the workbench, or in a
// window of their own when the page runs alone). `page` is the page's own state and helpers.
(function installCompositeOutputs(global) {
  'use strict';

  const P = global.BrennholtBoxPattern;
  const Holes = global.BrennholtBoxHoles;
  const Fields = global.BrennholtBoxFields;
  const Production = global.BrennholtBoxProduction;
  const Sheets = global.BrennholtBoxSheets;
  const Messages = global.BrennholtCompositeMessages;

  function create({ state, $, tr, setText, lengthText, notice, entryOf, status, scopeRecords, commitFields, cutterFor }) {

    function outputItem(record) {
      const entry = entryOf(record);
      const box = entry.fields;
      const current = status(box);
      const layers = Holes.holeCoordinateLayers(box);
      const lips = P.lipSides(box);
      return {
        id: record.id,
        productionCode: `К${entry.number}`,
        name: box.boxName,
        quantity: Math.max(1, Math.round(box.quantity)),
        faceWidth: box.faceW,
        faceHeight: box.faceH,
        side: box.side,
        material: box.material,
        folds: box.folds,
        returnType: box.returnType,
        returnLip: box.folds === 2 ? box.returnLip : 0,
        returnSides: box.folds === 2 ? Fields.SIDES.filter((side) => lips[side]) : null,
        holeLayers: { first: box.holesFirst, return: box.holesReturn && box.folds === 2, butterfly: layers.butterflyActive },
        blankWidth: current.blankWidth,
        blankHeight: current.blankHeight,
        holes: current.holeCount,
        sourceType: 'composite-box',
        svg: Production.productionSvg(box),
        operations: { cut: 'CUT', groove: 'V-CUT', drill: 'MOUNT_HOLES' },
      };
    }

    function exportScope(scope) {
      const items = [];
      const invalid = [];
      for (const record of scopeRecords(scope)) {
        if (status(entryOf(record).fields).valid) items.push(outputItem(record));
        else invalid.push(record.id);
      }
      return { items, invalid };
    }

    const snapshot = () => ({ result: exportScope('selected'), units: state.units.length });

    function outputCard(title, text) {
      setText($('outputTitle'), title);
      setText($('outputText'), text);
    }

    async function addToNesting() {
      if (!commitFields()) return;
      const result = exportScope('selected');
      if (!result.items.length) {
        outputCard('Розкладку не сформовано', 'Перевірте габарити, отвори або параметри шип–паза.');
        notice('Немає коректних коробів для передачі.', 'bad');
        return;
      }
      try {
        const reply = await Messages.request('BRENNHOLT_ADD_COMPOSITE_BOXES', { scope: 'selected', items: result.items });
        state.added += Number(reply.count) || 0;
        outputCard('Короби додано до розкладки', String(reply.message ?? ''));
      } catch (error) {
        outputCard('Передачу до розкладки не виконано', error.message);
        notice(error.message, 'bad');
      }
    }

    async function sendToCorel(target) {
      if (!commitFields()) return;
      const result = exportScope('selected');
      try {
        const reply = await Messages.request('BRENNHOLT_SEND_COMPOSITE_TO_COREL', { target, scope: 'selected', outputUnits: state.units.length, items: result.items });
        notice(String(reply.message ?? ''), 'good');
      } catch (error) {
        notice(error.message, 'bad');
      }
    }

    async function saveFile(format) {
      if (format === 'svg' && !commitFields()) return;
      if (state.saving) return;
      const current = snapshot();
      if (!current.result.items.length || current.result.invalid.length) {
        notice('Позначте коректні короби для виводу. Перевірте геометрію всіх позначених коробів.', 'bad');
        return;
      }
      state.saving = true;
      try {
        const reply = await Messages.request('BRENNHOLT_SAVE_COMPOSITE_FILE', { format, outputUnits: state.units.length, items: current.result.items, snapshot: JSON.stringify(current) });
        if (reply.saved) notice(`Файл ${format.toUpperCase()} збережено.`, 'good');
      } catch (error) {
        notice(error.message, 'bad');
      } finally {
        state.saving = false;
      }
    }

    async function printPages() {
      if (!commitFields()) return;
      const selected = scopeRecords('selected').map(entryOf);
      let result;
      try {
        result = await Sheets.productionSchemePages({
          selected,
          cutPlan: () => cutterFor('selected').tubeCutPlan(),
          unit: (mm) => lengthText(mm),
          date: new Date().toLocaleDateString(state.language === 'en' ? 'en-US' : 'uk-UA'),
          inches: state.units.length === 'in',
          say: tr,
        });
      } catch (error) {
        notice(error.message, 'bad');
        return;
      }
      if (result.error) {
        notice(result.error, 'bad');
        return;
      }
      const { pages } = result;
      try {
        if (Messages.sameOriginParent()) await Messages.request('BRENNHOLT_PRINT_COMPOSITE_SCHEME', { pages });
        else printInOwnWindow(pages);
      } catch (error) {
        notice(`Не вдалося відкрити друк A4: ${error.message}`, 'bad');
        return;
      }
      const skipped = result.skipped.length ? ` Пропущено: ${result.skipped.join(', ')}.` : '';
      notice(`Виробничий пакет: ${pages.length} арк. A4.${skipped}`, result.skipped.length ? 'bad' : 'good');
    }

    function printInOwnWindow(pages) {
      const win = global.open('', '_blank');
      if (!win) throw new Error(tr('Браузер заблокував вікно друку. Дозвольте спливаючі вікна для цієї сторінки.'));
      const body = pages.map((page) => `<div class="page">${page.replace(/^<\?xml[^>]*>\s*/, '')}</div>`).join('');
      win.document.write(
        `<!doctype html><html><head><meta charset="utf-8"><title>${tr('Brennholt — виробничий пакет рам')}</title><style>@page { size: A4 landscape; margin: 0; } body { margin: 0; } .page { width: 297mm; height: 210mm; page-break-after: always; } .page svg { width: 297mm; height: 210mm; display: block; } @media print { button { display: none; } }</style></head><body><button onclick="print()">${tr('Друк / Зберегти PDF')}</button>${body}</body></html>`,
      );
      win.document.close();
      global.setTimeout(() => win.print(), 450);
    }

    return { exportScope, snapshot, addToNesting, sendToCorel, saveFile, printPages };
  }

  global.BrennholtCompositeOutputs = Object.freeze({ create });
})(window);
