// The workbench's CorelDRAW exchange: the selection poll that turns a selection published by a
// CorelDRAW receiver into a source, the routing that finds the running CorelDRAW a layout
// should go back to, the common sender that completes a producer's transfer record and has the
// desktop program publish it (one transfer in flight at a time), the result poll that reports
// the receiver's import, and the connector panel.

const BH_COREL_IN_FLIGHT_MS = 30000;
const BH_COREL_RESULT_POLL_MS = 650;
var corelSession = null;
var corelPollBusy = false;
var corelPollTimer = null;
var bhCorelTransferInFlightId = null;
var bhCorelTransferInFlightAt = 0;
var bhCorelTransferInFlightDestination = null;
var bhCorelTransferInFlightAdapter = null;
var bhCorelTransferPollBusy = false;
var bhCorelTransferTimer = null;

const BH_COREL_SENDER_TEXT = {
  M1: {
    en: 'The enabled sources came from multiple CorelDRAW processes. Choose output target:',
    uk: 'Увімкнені джерела прийшли з кількох CorelDRAW. Вибери куди повернути результат:',
  },
  M2: { en: 'Several Modern CorelDRAW processes are running. Choose target:', uk: 'Запущено кілька Modern CorelDRAW. Вибери ціль:' },
  M3: {
    en: 'This layout came from Modern CorelDRAW, but no Modern receiver is running. Send it to CorelDRAW X3 instead?',
    uk: 'Ця розкладка прийшла з Modern CorelDRAW, але Modern Corel зараз не запущений. Надіслати її у CorelDRAW X3?',
  },
  M4: {
    en: 'This layout came from CorelDRAW X3, but X3 is not running. Send it to a running Modern CorelDRAW instead?',
    uk: 'Ця розкладка прийшла з CorelDRAW X3, але X3 зараз не запущений. Надіслати її у запущений Modern CorelDRAW?',
  },
  M5: {
    en: 'The layout contains sources from different CorelDRAW adapters. Choose output target:',
    uk: 'Розкладка містить джерела з різних CorelDRAW. Вибери ціль для результату:',
  },
  M6: { en: 'Several CorelDRAW processes are running. Choose target:', uk: 'Одночасно запущено кілька CorelDRAW. Вибери ціль:' },
  M7: { en: 'Choose CorelDRAW target:', uk: 'Вибери цільовий CorelDRAW:' },
  M8: { en: 'Enter number:', uk: 'Введи номер:' },
  S1: {
    en: 'Production Corel output is blocked: open CUT geometry is allowed only for ESTIMATE ONLY nesting.',
    uk: 'Вивід у Corel заблоковано: незамкнута CUT-геометрія дозволена лише для розкладки ЛИШЕ ДЛЯ ОЦІНКИ.',
  },
  S2: {
    en: 'CorelDRAW is not running. Open CorelDRAW and try again. Nothing was queued.',
    uk: 'CorelDRAW не запущено. Відкрий CorelDRAW і повтори. У чергу нічого не додано.',
  },
  S3: { en: 'No CorelDRAW target was selected.', uk: 'Не вибрано цільовий CorelDRAW.' },
  S4: {
    en: (name, error) => `GMS transfer queued, but auto-import failed. Press IMPORT in ${name} manually. · ${error}`,
    uk: (name, error) => `Передачу GMS поставлено в чергу, але автоімпорт не спрацював. Натисни IMPORT у ${name} вручну. · ${error}`,
  },
};
const bhCorelSenderText = (key) => BH_COREL_SENDER_TEXT[key][bhLanguage === 'en' ? 'en' : 'uk'];
const bhCorelLog = (kind, ...parts) => window.__bhDebugLog?.(kind, parts.join(' · '));

// The boxes' translation table (in the boxes page, else in the workbench) gives the English form
// of the Ukrainian texts the boxes and the CorelDRAW output share.
function bhCorelBoxText(text) {
  let dictionary = window.BrennholtCompositeI18n;
  try {
    dictionary = document.getElementById('compositeModeFrame')?.contentWindow?.BrennholtCompositeI18n ?? dictionary;
  } catch {
    // The workbench's own table, if any.
  }
  try {
    const translated = dictionary?.translate?.(bhLanguage, text);
    if (typeof translated === 'string' && translated) return translated;
  } catch {
    // The plain text stands.
  }
  return text;
}

function bhCorelSetOutputStatus(text, kind) {
  window.bh0325SetOutputStatus?.(text, kind);
}

function bhCorelSetNote(text) {
  const note = document.getElementById('desktopCorelNote');
  if (note) note.textContent = text;
}

// --- selection poll ------------------------------------------------------------------------

const bhCorelRunActive = () => window.running === true || window.tivverRunning === true || window.irRunning === true;

async function pollCorelBridge() {
  if (typeof window.__BRENNHOLT__?.core?.invoke !== 'function' || corelPollBusy || bhCorelRunActive()) return;
  corelPollBusy = true;
  try {
    const answer = await bhInvokeNative('corel_bridge_peek', {});
    const current = corelSession;
    if (answer?.pending === true && (!current || String(current.session_id) !== String(answer.session_id))) {
      await window.acceptCorelRequest(answer);
    }
  } catch (error) {
    const text = String(error?.message ?? error);
    if (!/no pending/i.test(text)) console.warn('Corel bridge poll:', text);
  } finally {
    corelPollBusy = false;
  }
}

// --- targets and origins -------------------------------------------------------------------

// Running CorelDRAW processes of a status answer.
function bhRunningCorelTargets(status) {
  const targets = [];
  for (const entry of status?.instances ?? []) {
    const adapter = String(entry?.adapter ?? '').trim();
    const pid = Number.isInteger(entry?.pid) && entry.pid > 0 ? entry.pid : 0;
    if (!['x3-gms', 'modern-addon', 'unknown'].includes(adapter) || (adapter === 'unknown' && !pid)) continue;
    targets.push({
      adapter,
      pid,
      path: String(entry.path ?? '').trim(),
      bitness: String(entry.bitness ?? '').trim().toLowerCase(),
      version: String(entry.versionHint ?? entry.version ?? '').trim(),
      process: entry.process,
      source: 'running',
    });
  }
  if (!targets.length) {
    if (status?.x3Running === true) targets.push({ adapter: 'x3-gms', pid: 0, path: '', bitness: 'x86', version: 'X3', source: 'status' });
    if (status?.modernRunning === true) targets.push({ adapter: 'modern-addon', pid: 0, path: '', bitness: '', version: '', source: 'status' });
  }
  return targets;
}

// The CorelDRAW a selection record came from, or null.
function bhCorelOrigin(record) {
  if (!record || typeof record !== 'object') return null;
  const adapterText = String(record.adapter ?? '').trim().toLowerCase();
  const version = String(record.corel_version ?? record.corelVersion ?? '').trim();
  let adapter = null;
  if (adapterText === 'x3' || adapterText === 'x3-gms' || version === '13' || String(record.protocol ?? '').toLowerCase().includes('corel-x3')) adapter = 'x3-gms';
  else if (adapterText === 'modern' || adapterText === 'modern-addon' || record.session_id || record.sessionId) adapter = 'modern-addon';
  if (!adapter) return null;
  const pidValue = Number(record.process_id ?? record.processId ?? record.pid);
  return {
    adapter,
    pid: Number.isInteger(pidValue) && pidValue > 0 ? pidValue : 0,
    path: String(record.process_path ?? record.processPath ?? '').trim(),
    bitness: String(record.process_bitness ?? record.processBitness ?? record.bitness ?? '').trim().toLowerCase(),
    version,
    source: 'request',
  };
}

const bhCorelTargetKey = (target, withVersion) =>
  [target.adapter, target.pid, String(target.path ?? '').toLowerCase(), ...(withVersion ? [target.version, target.bitness] : [])].join('|');

function bhEnabledCorelOrigins() {
  const records = (bhSourceState.sources ?? []).filter((source) => source.enabled !== false && source.type === 'corel').map((source) => source.corelRequest);
  records.push(corelSession);
  const seen = new Set();
  const origins = [];
  for (const record of records) {
    const origin = bhCorelOrigin(record);
    if (!origin) continue;
    const key = bhCorelTargetKey(origin, true);
    if (seen.has(key)) continue;
    seen.add(key);
    origins.push(origin);
  }
  return origins;
}

function bhCorelOriginMatchesTarget(origin, target) {
  if (!origin || !target || origin.adapter !== target.adapter) return false;
  if (origin.pid > 0 && target.pid > 0) return origin.pid === target.pid;
  if (origin.path && target.path) return origin.path.toLowerCase() === target.path.toLowerCase();
  return false;
}

function bhCorelTargetName(target) {
  if (!target) return 'CorelDRAW';
  if (target.adapter === 'x3-gms') return `CorelDRAW ${target.version || 'X3–X6'} / GMS`;
  return ['CorelDRAW', target.version, target.bitness, target.pid ? `· PID ${target.pid}` : ''].filter(Boolean).join(' ');
}

function bhPromptCorelTarget(candidates, title = bhCorelSenderText('M7')) {
  const list = (candidates ?? []).filter(Boolean);
  if (list.length === 0) return null;
  if (list.length === 1) return list[0];
  const lines = list.map((target, i) => `${i + 1} = ${bhCorelTargetName(target)}`);
  const answer = window.prompt(`${title}\n\n${lines.join('\n')}\n\n${bhCorelSenderText('M8')}`, '1');
  if (answer === null || answer === undefined) return null;
  const index = Math.trunc(Number(String(answer).trim()));
  return Number.isFinite(index) && index >= 1 && index <= list.length ? list[index - 1] : null;
}

function bhChooseCorelTarget(status) {
  const running = bhRunningCorelTargets(status);
  const origins = bhEnabledCorelOrigins();
  for (const origin of origins) {
    if (!origin.pid) continue;
    for (const target of running) {
      if (target.pid !== origin.pid) continue;
      if (target.adapter === 'unknown') target.adapter = origin.adapter;
      target.path ||= origin.path;
      target.bitness ||= origin.bitness;
      target.version ||= origin.version;
    }
  }
  const exact = [];
  const taken = new Set();
  for (const origin of origins) {
    const match = running.find((target) => bhCorelOriginMatchesTarget(origin, target) && !taken.has(bhCorelTargetKey(target, false)));
    if (!match) continue;
    taken.add(bhCorelTargetKey(match, false));
    exact.push(match);
  }
  const modern = running.filter((target) => target.adapter === 'modern-addon');
  const x3 = running.filter((target) => target.adapter === 'x3-gms');
  if (exact.length > 1) return bhPromptCorelTarget(exact, bhCorelSenderText('M1'));
  if (origins.length && origins.every((origin) => origin.adapter === 'modern-addon')) {
    if (exact.length === 1) return exact[0];
    if (modern.length === 1) return modern[0];
    if (modern.length > 1) return bhPromptCorelTarget(modern, bhCorelSenderText('M2'));
    if (x3.length) return window.confirm(bhCorelSenderText('M3')) ? x3[0] : null;
    return null;
  }
  if (origins.length && origins.every((origin) => origin.adapter === 'x3-gms')) {
    if (x3.length === 1) return x3[0];
    if (x3.length > 1) return bhPromptCorelTarget(x3);
    if (modern.length) return window.confirm(bhCorelSenderText('M4')) ? bhPromptCorelTarget(modern) : null;
    return null;
  }
  if (origins.length) return bhPromptCorelTarget(exact.length ? exact : running, bhCorelSenderText('M5'));
  if (running.length === 1) return running[0];
  if (running.length > 1) return bhPromptCorelTarget(running, bhCorelSenderText('M6'));
  return null;
}

// --- sending -------------------------------------------------------------------------------

function bhClearCorelInFlight() {
  bhCorelTransferInFlightId = null;
  bhCorelTransferInFlightAt = 0;
  bhCorelTransferInFlightDestination = null;
  bhCorelTransferInFlightAdapter = null;
}

function bhCorelTransferBusy() {
  if (!bhCorelTransferInFlightId) return false;
  const age = Date.now() - bhCorelTransferInFlightAt;
  if (age <= BH_COREL_IN_FLIGHT_MS) return true;
  bhCorelLog('warn', 'COREL TRANSFER TIMEOUT', bhCorelTransferInFlightId, `${Math.round(age / 1000)}s`);
  bhCorelTransferInFlightId = null;
  bhCorelTransferInFlightAt = 0;
  bhCorelTransferInFlightDestination = null;
  return false;
}

// Sends the record that `builder(destination)` makes (the nesting result without a builder) to
// the active or a new CorelDRAW document.
async function bhSendResultToCorel(destination, builder, outputUnit) {
  const target = destination === 'new' ? 'new' : 'active';
  const TARGET = target.toUpperCase();
  const unit = outputUnit ?? window.BrennholtUnits?.get?.() ?? 'mm';
  try {
    if (unit !== 'mm' && unit !== 'in') throw new Error('Unknown length unit');
    if (outputUnit === undefined) window.BrennholtUnits?.assertValid?.();
  } catch (error) {
    safeStatus(String(error?.message ?? error), 'bad');
    return undefined;
  }
  bhCorelLog('ui', 'COREL CLICK', TARGET, 'button handler entered');
  try {
    if (!builder && window.bhGeometryProductionBlocked?.() === true) throw new Error(bhCorelSenderText('S1'));
    if (bhCorelTransferBusy()) {
      throw new Error(`Corel transfer already pending (${Math.round((Date.now() - bhCorelTransferInFlightAt) / 1000)}s). Wait for Corel response.`);
    }
    const status = await bhInvokeNative('corel_bridge_status', {});
    if (status?.running !== true) throw new Error(bhCorelSenderText('S2'));
    const chosen = builder
      ? bhPromptCorelTarget(bhRunningCorelTargets(status).filter((t) => t.adapter === 'x3-gms' || t.adapter === 'modern-addon'))
      : bhChooseCorelTarget(status);
    bhCorelLog('ui', 'COREL ROUTER', bhCorelTargetName(chosen), `X3=${status?.x3Running === true}`, `MODERN=${status?.modernRunning === true}`);
    if (!chosen) throw new Error(bhCorelSenderText('S3'));
    const record = builder ? await builder(target) : window.bhBuildOriginalTransferSvg(target);
    if (window.BrennholtExportUnits?.svg) record.svg_xml = window.BrennholtExportUnits.svg(record.svg_xml, unit);
    record.display_units = unit;
    record.allow_new_document = target === 'new';
    record.requested_at_utc = new Date().toISOString();
    record.target_adapter = chosen.adapter;
    if (chosen.adapter === 'x3-gms' || chosen.adapter === 'modern-addon') {
      if (chosen.pid > 0) record.target_process_id = chosen.pid;
      if (chosen.path) record.target_process_path = chosen.path;
      if (chosen.bitness) record.target_bitness = chosen.bitness;
      if (chosen.version) record.target_corel_version_hint = chosen.version;
    }
    const x3 = chosen.adapter === 'x3-gms';
    bhCorelLog('ui', 'COREL QUEUE', record.transfer_id, TARGET, chosen.adapter, `writing ${x3 ? 'transfer_pending_x3.json' : 'transfer_pending.json'}`);
    const answer = await bhInvokeNative(x3 ? 'corel_bridge_write_transfer_x3' : 'corel_bridge_write_transfer', { request: { transfer: record } });
    bhCorelTransferInFlightId = record.transfer_id;
    bhCorelTransferInFlightAt = Date.now();
    bhCorelTransferInFlightDestination = target;
    bhCorelTransferInFlightAdapter = chosen.adapter;
    bhCorelLog('good', 'COREL QUEUED', record.transfer_id, chosen.adapter, 'waiting for Bridge result');
    window.bhUpdateCorelOutputButtons?.('transfer-queued');
    let triggerFailed = false;
    if (x3) {
      try {
        const trigger = await bhInvokeNative('corel_x3_auto_import_trigger', {});
        bhCorelLog('good', 'X3 AUTO IMPORT', 'trigger OK', trigger?.message || 'macro invoked');
      } catch (error) {
        triggerFailed = true;
        const text = String(error?.message ?? error);
        bhCorelLog('warn', 'X3 AUTO IMPORT', 'fallback to manual IMPORT', text);
        safeStatus(bhCorelSenderText('S4')(bhCorelTargetName(chosen), text), 'warn');
      }
    }
    const audit = record.source_audit ?? {};
    const counts = `${audit.unique}/${audit.expected}`;
    if (!triggerFailed) {
      safeStatus([bhT('transferQueued'), bhCorelTargetName(chosen), bhT(target === 'new' ? 'sendNewCorel' : 'sendActiveCorel'), `${counts} ORIGINAL source objects`].join(' · '), 'good');
    }
    bhCorelSetOutputStatus(`COREL → ${TARGET} · ${bhCorelBoxText(`передача ${counts} елементів…`)}`, 'wait');
    bhCorelSetNote(
      [bhT('transferQueued'), bhCorelTargetName(chosen), `${TARGET} COREL`, `ID ${record.transfer_id}`, 'SOURCE AUDIT OK', `geometry = ${record.geometry_mode}`, 'target ≤0.05 mm'].join(' · '),
    );
    return answer;
  } catch (error) {
    const message = String(error?.message ?? error);
    safeStatus(`Corel transfer: ${message}`, 'bad');
    bhCorelSetOutputStatus(`COREL: ${message}`, 'bad');
    bhCorelSetNote(message);
    bhCorelLog('bad', 'COREL SEND ERROR', TARGET, message);
    if (!bhCorelTransferInFlightId) {
      bhCorelTransferInFlightAt = 0;
      bhCorelTransferInFlightDestination = null;
      window.bhUpdateCorelOutputButtons?.('transfer-failed');
    }
    throw error;
  }
}

// --- result poll ---------------------------------------------------------------------------

async function bhPollCorelTransferResult() {
  if (bhCorelTransferPollBusy || typeof window.__BRENNHOLT__?.core?.invoke !== 'function') return;
  bhCorelTransferPollBusy = true;
  try {
    const result = await bhInvokeNative('corel_bridge_take_transfer_result', {});
    if (result?.available !== true) return;
    const resultId = String(result.transferId ?? result.transfer_id ?? '');
    if (bhCorelTransferInFlightId && resultId && resultId !== bhCorelTransferInFlightId) {
      bhCorelLog('warn', 'COREL RESULT STALE', `got ${resultId}`, `waiting ${bhCorelTransferInFlightId}`);
      return;
    }
    const ok = Boolean(result.ok);
    const message = result.message || (ok ? 'Corel import OK' : 'Corel import failed');
    bhClearCorelInFlight();
    window.bhUpdateCorelOutputButtons?.('transfer-result');
    bhCorelLog(ok ? 'good' : 'bad', 'COREL RESULT', resultId || '?', ok ? 'OK' : 'FAIL', message);
    const document_ = result.documentName ? String(result.documentName) : '';
    const count = result.importedCount ?? '?';
    if (ok) {
      safeStatus([bhT('transferDone'), document_, `${count} objects`].join(' · '), 'good');
      bhCorelSetOutputStatus(`COREL ✓ · ${bhCorelBoxText(`${count} елементів`)}${document_ ? ` · ${document_}` : ''}`, 'good');
    } else {
      safeStatus(`Corel import ERROR · ${message}`, 'bad');
      bhCorelSetOutputStatus(`COREL ✕ · ${message}`, 'bad');
    }
    bhCorelSetNote(`${message}${document_ ? ` · ${document_}` : ''}${result.sourceAuditOk === true ? ' · SOURCE AUDIT OK' : ''}`);
  } catch (error) {
    console.warn('Corel transfer result poll:', error);
  } finally {
    bhCorelTransferPollBusy = false;
  }
}

function bhStartCorelTransferPoll() {
  if (bhCorelTransferTimer !== null) return;
  bhCorelTransferTimer = setInterval(bhPollCorelTransferResult, BH_COREL_RESULT_POLL_MS);
}

// --- connector panel and banner ------------------------------------------------------------

function ensureCorelBridgeUi() {
  if (document.getElementById('desktopCorelBridge')) return;
  const panel = document.createElement('div');
  panel.id = 'desktopCorelBridge';
  panel.className = 'bh-corel-bridge';
  const title = document.createElement('b');
  title.textContent = bhT('corelConnector');
  const state = document.createElement('span');
  state.id = 'desktopCorelState';
  const count = document.createElement('span');
  count.id = 'desktopCorelCount';
  const note = document.createElement('span');
  note.id = 'desktopCorelNote';
  const clear = document.createElement('button');
  clear.type = 'button';
  clear.id = 'desktopCorelClear';
  clear.hidden = true;
  clear.textContent = bhT('clearLink');
  panel.append(title, state, count, note, clear);
  (document.querySelector('main') ?? document.body).before(panel);
  updateCorelBridgeUi(bhT('corelTransferHint'));
}

function updateCorelBridgeUi(message) {
  const session = corelSession;
  const state = document.getElementById('desktopCorelState');
  if (state) state.textContent = session ? `CONNECTED · ${session.source_name || 'Corel selection'}` : 'waiting for Corel…';
  const count = document.getElementById('desktopCorelCount');
  if (count) count.textContent = session ? `${Array.isArray(session.objects) ? session.objects.length : '?'} objects` : '';
  document.getElementById('desktopCorelBridge')?.classList.toggle('active', Boolean(session));
  if (message !== undefined) bhCorelSetNote(message);
  window.bhUpdateCorelOutputButtons?.('bridge-ui');
}

function setDesktopBanner(ok, text = '') {
  const banner = document.getElementById('bridgeBanner');
  if (!banner) return;
  if (ok) {
    banner.hidden = true;
    return;
  }
  const label = document.createElement('b');
  label.textContent = 'DESKTOP BRIDGE ERROR:';
  banner.replaceChildren(label, document.createTextNode(` ${text}`));
  banner.className = 'bridge-banner bad';
  banner.hidden = false;
}
