// The workbench's CorelDRAW exchange against a mocked command bridge: the selection poll, the
// routing to a running CorelDRAW, the one-transfer-in-flight rule, the result poll, the
// clean-ups of the nesting-result transfer and the box transfers with their nesting sources.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';

import { settle } from './page_harness.mjs';
import { source, sourcesWindow, svgDoc } from './workbench_sources_page.mjs';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const COREL_SCRIPTS = ['bridge/corel_sender.js', 'bridge/corel_output.js', 'bridge/corel_boxes.js'];
const drain = async () => {
  for (let i = 0; i < 6; i++) await settle();
};

// A workbench window whose commands answer from `commands`; every call is kept in `calls`.
function corelWindow(commands = {}) {
  const calls = [];
  const recorded = {};
  for (const [name, handler] of Object.entries(commands)) {
    recorded[name] = (args) => {
      calls.push([name, args]);
      return handler(args);
    };
  }
  const window = sourcesWindow({ commands: recorded });
  window.eval(COREL_SCRIPTS.map((script) => readFileSync(path.join(webRoot, script), 'utf8')).join('\n;\n'));
  const log = [];
  window.__bhDebugLog = (kind, text) => log.push([kind, text]);
  window.prompts = [];
  window.prompt = (text, value) => {
    window.prompts.push(text);
    return window.promptAnswers?.shift() ?? value;
  };
  window.confirms = [];
  window.confirm = (text) => {
    window.confirms.push(text);
    return window.confirmAnswer ?? true;
  };
  return { window, calls, log, named: (name) => calls.filter(([n]) => n === name).map(([, a]) => a) };
}

const modern = (pid, path_ = '') => ({ adapter: 'modern-addon', pid, path: path_, bitness: 'x64', versionHint: '2024' });
const x3 = (pid) => ({ adapter: 'x3-gms', pid, path: 'C:\\Corel13\\CorelDRW.exe', bitness: 'x86', versionHint: 'X3' });
const corelSource = (id, pid) =>
  source(id, svgDoc('<rect width="10" height="10"/>'), { type: 'corel', corelRequest: { session_id: `s-${id}`, adapter: 'modern', process_id: pid, source_svg: '' } });
const record = () => ({ transfer_id: `BH_BOX_${Math.random()}`, svg_xml: '<svg xmlns="http://www.w3.org/2000/svg"/>', source_audit: { ok: true, expected: 1, unique: 1 } });

describe('selection poll', () => {
  test('a pending selection is taken once, not during a run, and again after a failed add', async () => {
    let pending = { pending: true, session_id: 's1', source_svg: '<svg/>' };
    const { window, named } = corelWindow({ corel_bridge_peek: () => pending });
    const taken = [];
    let fail = true;
    window.acceptCorelRequest = (request) => {
      taken.push(request.session_id);
      if (fail) throw new Error('add failed');
      window.corelSession = request;
      return true;
    };
    await window.pollCorelBridge();
    await window.pollCorelBridge();
    assert.deepEqual(taken, ['s1', 's1'], 'the failed add is tried again');
    fail = false;
    await window.pollCorelBridge();
    await window.pollCorelBridge();
    assert.deepEqual(taken, ['s1', 's1', 's1'], 'the same session is not added again');
    window.running = true;
    pending = { pending: true, session_id: 's2', source_svg: '<svg/>' };
    const before = named('corel_bridge_peek').length;
    await window.pollCorelBridge();
    assert.equal(named('corel_bridge_peek').length, before, 'nothing is polled during a run');
    window.running = false;
    await window.pollCorelBridge();
    assert.deepEqual(taken.at(-1), 's2');
  });
});

describe('target routing', () => {
  const route = (sources, instances, answers = []) => {
    const { window } = corelWindow();
    window.bhSourceState.sources = sources;
    window.promptAnswers = [...answers];
    const chosen = window.bhChooseCorelTarget({ running: true, instances });
    return { chosen, prompts: window.prompts, confirms: window.confirms };
  };

  test('the rules: M1, M6, an exact target taken silently, M3 for a modern origin with only X3', () => {
    const two = route([corelSource('a', 11), corelSource('b', 12)], [modern(11), modern(12)]);
    assert.match(two.prompts[0], /^Увімкнені джерела прийшли з кількох CorelDRAW/);
    assert.equal(two.chosen.pid, 11);

    const none = route([], [modern(11), x3(13)], ['2']);
    assert.match(none.prompts[0], /^Одночасно запущено кілька CorelDRAW\. Вибери ціль:\n\n1 = CorelDRAW 2024 x64 · PID 11\n2 = CorelDRAW X3 \/ GMS\n\nВведи номер:$/);
    assert.equal(none.chosen.adapter, 'x3-gms');

    const exact = route([corelSource('a', 11)], [modern(11), x3(13)]);
    assert.deepEqual([exact.chosen.pid, exact.prompts.length, exact.confirms.length], [11, 0, 0]);

    const onlyX3 = route([corelSource('a', 11)], [x3(13)]);
    assert.match(onlyX3.confirms[0], /^Ця розкладка прийшла з Modern CorelDRAW/);
    assert.equal(onlyX3.chosen.adapter, 'x3-gms');
  });

  test('prompt answers: cancel, 0 and 3 of two give nothing, " 2 " the second', () => {
    const { window } = corelWindow();
    const targets = window.bhRunningCorelTargets({ instances: [modern(1), modern(2)] });
    for (const [answer, expected] of [[null, null], ['0', null], ['3', null], [' 2 ', 2], ['1.9', 1]]) {
      window.prompt = () => answer;
      assert.equal(window.bhPromptCorelTarget(targets)?.pid ?? null, expected, String(answer));
    }
    assert.equal(window.bhPromptCorelTarget([null, targets[0]]).pid, 1, 'one candidate is taken without asking');
  });

  test('an "unknown" target chosen goes through the modern command', async () => {
    const { window, named } = corelWindow({
      corel_bridge_status: () => ({ running: true, instances: [{ adapter: 'unknown', pid: 77 }] }),
      corel_bridge_write_transfer: () => {
        throw new Error('Transfer target adapter is not modern-addon');
      },
    });
    window.bhBuildOriginalTransferSvg = () => record();
    await assert.rejects(window.bhSendResultToCorel('active', undefined, 'mm'), /not modern-addon/);
    assert.equal(named('corel_bridge_write_transfer')[0].request.transfer.target_adapter, 'unknown');
    assert.equal(window.document.getElementById('status').textContent, 'Corel transfer: Transfer target adapter is not modern-addon');
  });
});

describe('one transfer in flight', () => {
  test('a second send waits, 30 s give up, a stale result is dropped, the matching one ends the flight', async () => {
    let result = { available: false };
    const { window, log, named } = corelWindow({
      corel_bridge_status: () => ({ running: true, instances: [modern(5)] }),
      corel_bridge_write_transfer: ({ request }) => ({ ok: true, transferId: request.transfer.transfer_id }),
      corel_bridge_take_transfer_result: () => result,
    });
    window.bhUpdateCorelOutputButtons = () => {};
    const first = record();
    await window.bhSendResultToCorel('new', () => first, 'mm');
    const sent = named('corel_bridge_write_transfer')[0].request.transfer;
    assert.equal(sent.allow_new_document, true);
    assert.equal(sent.target_process_id, 5);
    assert.match(sent.requested_at_utc, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.match(window.document.getElementById('status').textContent, /^Передачу в Corel поставлено в чергу · CorelDRAW 2024 x64 · PID 5 · НОВИЙ COREL · 1\/1 ORIGINAL source objects$/);
    await assert.rejects(window.bhSendResultToCorel('active', record, 'mm'), /^Error: Corel transfer already pending \(0s\)\. Wait for Corel response\.$/);

    result = { available: true, transferId: 'BH_OTHER', ok: true };
    await window.bhPollCorelTransferResult();
    assert.deepEqual(log.filter(([, t]) => t.startsWith('COREL RESULT STALE')), [['warn', `COREL RESULT STALE · got BH_OTHER · waiting ${first.transfer_id}`]]);
    assert.equal(window.bhCorelTransferBusy(), true);

    window.bhCorelTransferInFlightAt -= 31000;
    assert.equal(window.bhCorelTransferBusy(), false);
    assert.match(log.at(-1)[1], new RegExp(`^COREL TRANSFER TIMEOUT · ${first.transfer_id} · 31s$`));
    const second = record();
    await window.bhSendResultToCorel('active', () => second, 'mm');

    window.bhLanguage = 'en';
    result = { available: true, transferId: second.transfer_id, ok: true, documentName: 'Layout.cdr', importedCount: 4, sourceAuditOk: true };
    await window.bhPollCorelTransferResult();
    assert.equal(window.document.getElementById('status').textContent, 'Sent to Corel · Layout.cdr · 4 objects');
    assert.equal(window.bhCorelTransferInFlightId, null);
  });

  test('a failed X3 trigger keeps the transfer in flight with S4', async () => {
    const { window } = corelWindow({
      corel_bridge_status: () => ({ running: true, instances: [x3(9)] }),
      corel_bridge_write_transfer_x3: () => ({ ok: true }),
      corel_x3_auto_import_trigger: () => {
        throw new Error('macro missing');
      },
    });
    const states = [];
    window.bhUpdateCorelOutputButtons = (reason) => states.push([reason, window.bhCorelTransferBusy()]);
    await window.bhSendResultToCorel('active', record, 'mm');
    assert.equal(
      window.document.getElementById('status').textContent,
      'Передачу GMS поставлено в чергу, але автоімпорт не спрацював. Натисни IMPORT у CorelDRAW X3 / GMS вручну. · macro missing',
    );
    assert.deepEqual(states, [['transfer-queued', true]]);
    assert.equal(window.bhCorelTransferInFlightAdapter, 'x3-gms');
  });

  test('nothing running, no target, an invalid unit', async () => {
    const { window, named } = corelWindow({ corel_bridge_status: () => ({ running: false }) });
    await assert.rejects(window.bhSendResultToCorel('active', record, 'mm'), /CorelDRAW не запущено\. Відкрий CorelDRAW і повтори\. У чергу нічого не додано\./);
    assert.equal(await window.bhSendResultToCorel('active', record, 'cm'), undefined);
    assert.equal(named('corel_bridge_status').length, 1, 'an invalid unit sends nothing');
  });
});

describe('CorelDRAW clean-ups', () => {
  test('locks go, outlines come back, other attributes stay', () => {
    const { window } = corelWindow();
    const svg = new window.DOMParser().parseFromString(
      `<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd">
        <g inkscape:locked="true" lock="1" id="g"><path id="p" d="M0 0H5V5Z" sodipodi:insensitive="true" data-lock="x" fill="red"
          data-brennholt-corel-outline="none" data-brennholt-corel-outline-width-mm="0.2" stroke="#000" stroke-width="1"/>
        <path id="q" d="M0 0H1V1Z" insensitive="false" data-brennholt-corel-outline="#ff0000" data-brennholt-corel-outline-width-mm="0.35" data-brennholt-corel-fill="#00ff00" data-brennholt-corel-fill-mode="solid"/>
        <path id="r" d="M0 0H1V1Z" data-brennholt-corel-outline="#000" data-brennholt-corel-outline-width-mm="0"/></g></svg>`,
      'image/svg+xml',
    ).documentElement;
    assert.equal(window.bhCorelUnlockTree(svg), 4);
    window.bhRestoreCorelVisualStyle(svg);
    const attrs = (id) => Object.fromEntries([...svg.querySelector(`#${id}`).attributes].map((a) => [a.name, a.value]));
    assert.deepEqual(attrs('g'), { id: 'g' });
    assert.deepEqual(attrs('p'), { id: 'p', d: 'M0 0H5V5Z', fill: 'red', stroke: 'none' });
    assert.deepEqual(attrs('q'), { id: 'q', d: 'M0 0H1V1Z', insensitive: 'false', stroke: '#ff0000', 'stroke-width': '0.35', fill: '#00ff00' });
    assert.deepEqual(attrs('r'), { id: 'r', d: 'M0 0H1V1Z', stroke: '#000' });
  });
});

// A box's production SVG as the boxes page writes it.
function boxItem({ name = 'Box', width = 400, height = 300, quantity = 1, holes = 2, vcuts = 2, viewWidth = width, design = false } = {}) {
  const circles = Array.from({ length: holes }, (_, i) => `<circle cx="${40 + i * 60}" cy="40" r="3"/>`).join('');
  const lines = Array.from({ length: vcuts }, (_, i) => `<line x1="${20 + i * 20}" y1="0" x2="${20 + i * 20}" y2="${height}"/>`).join('');
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}mm" height="${height}mm" viewBox="0 0 ${viewWidth} ${height}">
    <g id="CUT" data-operation="cut"><path d="M0 0 H${width} V${height} H0 Z"/></g>
    <g id="MOUNT_HOLES" data-operation="drill">${circles}</g>
    <g id="V-CUT" data-operation="groove" stroke="#000">${lines}</g>${design ? '<g id="SOURCE"><path d="M100 100 h10 v10 h-10 Z"/></g>' : ''}</svg>`;
  return { name, quantity, blankWidth: width, blankHeight: height, holes, svg };
}

describe('box transfers', () => {
  test('three 400 mm blanks lie at 0, 420 and 840 mm in a 1240 mm transfer; holes join the CUT part', () => {
    const { window } = corelWindow();
    const transfer = window.bhBuildCompositeBoxTransfer('new', [boxItem({ quantity: 3 })]);
    const root = new window.DOMParser().parseFromString(transfer.svg_xml, 'image/svg+xml').documentElement;
    const copies = [...root.children];
    assert.deepEqual(copies.map((g) => [g.id, g.getAttribute('transform')]), [
      ['brennholt-box-001', 'translate(0 0)'],
      ['brennholt-box-002', 'translate(420 0)'],
      ['brennholt-box-003', 'translate(840 0)'],
    ]);
    assert.deepEqual([transfer.width_mm, transfer.height_mm, root.getAttribute('viewBox')], [1240, 300, '0 0 1240 300']);
    const cut = root.querySelector('#bh-box-1-CUT path');
    assert.equal(cut.getAttribute('data-brennholt-role'), 'compound-cut-part');
    assert.equal((cut.getAttribute('d').match(/A/g) ?? []).length, 4);
    assert.deepEqual(copies[0].children[0].id, 'bh-box-1-V-CUT');
    assert.equal(JSON.stringify(transfer.sources), '{"count":1,"parts":3,"kinds":["composite-box"],"holes":6}');
    assert.equal(JSON.stringify(transfer.corel_safe), '{"groups":9,"locks":0,"references":0,"compound_parts":3}');
    assert.match(transfer.transfer_id, /^BH_BOX_\d+_[0-9a-z]{7}$/);
  });

  test('refusals: 501 copies, a viewBox 0.02 mm off, an open CUT, a hole count that differs', () => {
    const { window } = corelWindow();
    const build = (items) => {
      try {
        window.bhBuildCompositeBoxTransfer('active', items);
        return 'ok';
      } catch (error) {
        return error.message;
      }
    };
    assert.equal(build([boxItem({ quantity: 500, width: 10, height: 10, holes: 0, vcuts: 0 })]), 'ok');
    assert.equal(build([boxItem({ quantity: 500, width: 10, height: 10, holes: 0 }), boxItem({ width: 10, height: 10, holes: 0 })]), 'За одну передачу можна надіслати не більше 500 коробів.');
    assert.equal(build([boxItem({ name: 'Лице', viewWidth: 400.02 })]), 'Геометрія короба «Лице» не пройшла перевірку CUT/отворів/V-CUT.');
    assert.equal(build([boxItem({ viewWidth: 400.01 })]), 'ok');
    assert.equal(build([{ ...boxItem(), holes: 3 }]), 'Геометрія короба «Box» не пройшла перевірку CUT/отворів/V-CUT.');
    const open = boxItem();
    open.svg = open.svg.replace('H0 Z', 'H0');
    assert.equal(build([open]), 'Геометрія короба «Box» не пройшла перевірку CUT/отворів/V-CUT.');
    assert.equal(build([]), 'Немає коректних коробів для передачі.');
  });

  test('boxes join the nesting with their parts, holes and grooves; a design or a failing box adds none', async () => {
    const { window } = corelWindow({ source_session_save: () => ({ ok: true }) });
    const keep = source('keep', svgDoc('<rect width="10" height="10"/>'));
    window.bhSourceState.sources = [keep];
    window.bhSourceState.selectedId = 'keep';
    window.bhSourceState.viewMode = 'source';
    const added = await window.bhAddCompositeBoxesToNesting([boxItem({ name: 'A<1>', quantity: 2 })]);
    assert.equal(JSON.stringify(added), JSON.stringify({ count: 2, message: 'Додано 1 короб · 2 деталі. CUT, отвори й V-CUT збережено.' }));
    const box = window.bhSourceState.sources.at(-1);
    assert.deepEqual([box.type, box.displayName, box.qty, window.bhSourceState.viewMode], ['composite-box', 'A_1_', 2, 'all']);

    const before = JSON.stringify(window.bhSourceState.sources.map((s) => s.id));
    await assert.rejects(window.bhAddCompositeBoxesToNesting([boxItem({ name: 'D', design: true })]), /^Error: Короб «D» містить імпортований дизайн SOURCE\./);
    assert.equal(JSON.stringify(window.bhSourceState.sources.map((s) => s.id)), before);
    // A groove drawn as a closed outline overlapping the CUT part: the builder no longer sees
    // exactly one part with two holes and two V-CUT lines.
    const broken = boxItem({ name: 'B' });
    broken.svg = broken.svg.replace('<g id="V-CUT" data-operation="groove" stroke="#000">', '<g id="V-CUT" data-operation="groove" stroke="#000"><path d="M-50 -50 H30 V30 H-50 Z"/>');
    window.bhSourceState.selectedId = 'keep';
    window.bhSourceState.viewMode = 'source';
    await assert.rejects(window.bhAddCompositeBoxesToNesting([boxItem({ name: 'C' }), broken]));
    assert.equal(JSON.stringify(window.bhSourceState.sources.map((s) => s.id)), before, 'none of the boxes stays');
    assert.deepEqual([window.bhSourceState.selectedId, window.bhSourceState.viewMode], ['keep', 'source']);
    await drain();
  });
});

describe('CorelDRAW object isolation', () => {
  // An archive of CorelDRAW items: [source id, copy index, CorelDRAW id, source order, type].
  const isolation = (rows) => {
    const { window } = corelWindow();
    const doc = window.document;
    const node = ([source, copy, corel, order, type = 'corel']) => {
      const element = doc.createElementNS('http://www.w3.org/2000/svg', 'path');
      for (const [name, value] of [
        ['data-brennholt-source-id', source],
        ['data-brennholt-copy-index', copy],
        ['data-velmora-corel-id', corel],
        ['data-brennholt-source-order', order],
        ['data-brennholt-source-type', type],
      ]) {
        if (value !== undefined) element.setAttribute(name, value);
      }
      return element;
    };
    window.sourceArchive = { ready: true, items: rows.map((row, index) => ({ index, node: node(row) })) };
    return { window, node, plan: window.bhCorelArchivePlan() };
  };

  test('one item that is no CorelDRAW capture, or a repeated owner, gives no plan', () => {
    assert.equal(isolation([['s', '0', 'a', '1'], ['s', '0', 'b', '2', 'svg']]).plan, null);
    assert.equal(isolation([['s', '0', 'a', '1'], ['s', '0', 'a', '2']]).plan, null);
    assert.equal(isolation([['s', '0', '', '1']]).plan, null, 'an empty CorelDRAW id is no owner');
    assert.equal(isolation([]).plan, null);
    const { window, node } = isolation([]);
    assert.equal(window.bhCorelOwnerKey(node(['s', undefined, 'a'])), null);
  });

  test('a node that lost its CorelDRAW id follows its source order; one with neither is unowned; an emptied object is missing', () => {
    const { window, node, plan } = isolation([['s', '0', 'a', '1'], ['s', '0', 'b', '2'], ['s', '1', 'a', '3']]);
    const lost = node(['s', '0', undefined, '2']);
    assert.equal(window.bhParserOwnerKey(lost, plan), 's::0::b');
    const { buckets, unowned, missing } = window.bhBuildCorelBuckets([node(['s', '0', 'a', '1']), lost, node(['x', '0', undefined, '9'])], plan);
    assert.equal(JSON.stringify([...buckets].map(([key, list]) => [key, list.length])), '[["s::0::a",1],["s::0::b",1],["s::1::a",0]]');
    assert.equal(unowned, 1);
    assert.equal(missing.map((row) => row.key).join(), 's::1::a');
  });
});
