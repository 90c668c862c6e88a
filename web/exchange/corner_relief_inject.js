// Corner relief in the composite input: the first layer over `bhBuildComposite`. After the
// plain build, the enabled reliefs of every source with a current generation go into every copy
// of it: as an open centre-line path beside its contour (output mode "separate"), or merged
// into the contour itself (mode "merge", corner_relief_merge.js and corner_relief_splice.js).
// The source's own SVG never changes. Also wraps the open-curve audit (a relief line is an open
// technological curve that must not block nesting) and the composite signature, and keeps the
// reliefs that could not be applied: output is refused while any is left.

// Per source id: {key (the settings the entry belongs to), failures [{owner, copy, kind, reason}]}.
var bhPPReliefFailures = new Map();

// The outline colour of a contour: its CorelDRAW outline, its style's stroke or its stroke;
// orange for GROOVE and black for CUT when it has none.
function bhPreparedContourStroke(element, operation) {
  const style = /(?:^|;)\s*stroke\s*:\s*([^;]+)/i.exec(element?.getAttribute?.('style') ?? '')?.[1];
  const value = String(element?.getAttribute?.('data-brennholt-corel-outline') || style || element?.getAttribute?.('stroke') || '').trim();
  if (value === '' || value.toLowerCase() === 'none') return operation === 'groove' ? '#ff7a00' : '#000';
  return value;
}

// The relief settings of a source as they decide its composite.
function bhPPSourceKey(source) {
  const cfg = bhPPCfg(source);
  const keys = cfg.bones.filter((bone) => bone?.enabled !== false).map((bone) => bone.key).join(',');
  return `${source.id}:${cfg.applied ? 1 : 0}:${bhPPGeneratedStale(source) ? 1 : 0}:${cfg.generated?.target ?? ''}:${keys}`;
}

function bhPPNextSourceOrder(root) {
  let largest = -1;
  for (const element of root.querySelectorAll('[data-brennholt-source-order]')) {
    const value = element.getAttribute('data-brennholt-source-order');
    if (/^\d+$/.test(value)) largest = Math.max(largest, Number(value));
  }
  return largest + 1;
}

// An open centre line per enabled relief and copy, attached to its owner through the owner's
// source order.
function bhPPInjectSeparateLines(root, owners, sources, failures) {
  let order = bhPPNextSourceOrder(root);
  let count = 0;
  for (const source of sources) {
    const cfg = bhPPCfg(source);
    const target = cfg.generated?.target ?? bhPPTarget(source);
    const bones = bhPPEnabledBones(source);
    const copies = bhClampCopies(source.qty);
    for (let ci = 0; ci < copies; ci++) {
      const elements = owners.get(`${source.id}::${ci}`) ?? [];
      if (elements.length === 0) continue;
      const offset = Number(elements[0].getAttribute('data-brennholt-source-offset-x-mm')) || 0;
      for (const bone of bones) {
        const owner = elements[bone.ownerLocalIndex];
        const ownerOrder = owner?.getAttribute('data-brennholt-source-order');
        if (!owner || ownerOrder === null || ownerOrder === '') {
          failures.push({ sourceId: source.id, owner: bone.ownerLocalIndex, copy: ci, kind: bone.kind, reason: 'owner missing' });
          continue;
        }
        const line = root.ownerDocument.createElementNS(BH_DRAWING_NS, 'line');
        const attributes = [
          ['x1', bone.x1 + offset],
          ['y1', bone.y1],
          ['x2', bone.x2 + offset],
          ['y2', bone.y2],
          ['fill', 'none'],
          ['stroke', bhPreparedContourStroke(owner, target)],
          ['stroke-width', '0.1'],
          ['vector-effect', 'non-scaling-stroke'],
          ['data-brennholt-source-id', source.id],
          ['data-brennholt-source-type', source.type || 'svg'],
          ['data-brennholt-groove-mode', source.grooveMode ? '1' : '0'],
          ['data-brennholt-copy-index', ci],
          ['data-brennholt-source-order', order++],
          ['data-brennholt-source-offset-x-mm', offset],
        ];
        if (source.type === 'corel' && source.corelSessionId) attributes.push(['data-brennholt-session-id', source.corelSessionId]);
        attributes.push(
          ['data-brennholt-preprocess-corner-relief', '1'],
          ['data-brennholt-relief-key', bone.key],
          ['data-brennholt-relief-target', target],
          ['data-brennholt-relief-owner-order', ownerOrder],
          ['data-brennholt-relief-tool-diameter-mm', cfg.generated?.toolDiameterMm ?? cfg.toolDiameterMm],
          ['data-brennholt-relief-angle-deg', bone.angleDeg],
          ['data-brennholt-relief-model', BH_PP_MODEL],
          ['data-brennholt-relief-output-mode', 'separate'],
          ['data-brennholt-relief-start-offset-mm', bone.startOffsetMm],
          ['data-brennholt-relief-tangent-reach-mm', bone.tangentReachMm],
          ['data-brennholt-relief-extra-mm', bone.extraReachMm],
          ['data-brennholt-relief-end-extra-radius-mm', bone.endExtraRadiusMm],
          ['data-brennholt-relief-end-center-mm', bone.endCenterMm],
          ['data-brennholt-relief-physical-end-mm', bone.physicalEndMm],
        );
        for (const [name, value] of attributes) line.setAttribute(name, String(value));
        root.append(line);
        count++;
      }
    }
  }
  if (count > 0) {
    root.setAttribute('data-brennholt-preprocess', 'corner-relief-0.1');
    root.setAttribute('data-brennholt-preprocess-relief-count', String(count));
    window.__bhDebugLog?.('good', `PREPROCESS COMPOSITE · corner relief ${count} process curve(s) injected · solver material contours unchanged`);
  }
}

// Remembers, per source, the reliefs this build could not apply (one entry per owner and
// reason, over all copies).
function bhPPRecordFailures(sources, failures) {
  for (const source of sources) {
    const own = new Map();
    for (const failure of failures) {
      if (failure.sourceId !== source.id) continue;
      const key = `${failure.owner}|${failure.reason}`;
      if (!own.has(key)) own.set(key, { owner: failure.owner, kind: failure.kind, reason: failure.reason, copies: 0 });
      own.get(key).copies++;
    }
    bhPPReliefFailures.set(source.id, { key: bhPPSourceKey(source), failures: [...own.values()] });
  }
}

function bhPPInjectComposite(svgText, sources) {
  const list = (sources ?? []).filter(Boolean);
  const active = list.filter((source) => bhPPEnabledBones(source).length > 0);
  const failures = [];
  let result = svgText;
  const built = bhTakeCompositeRoot(svgText);
  if (active.length > 0) {
    let root = built;
    try {
      root ??= window.BrennholtSvg.parse(svgText).documentElement;
    } catch {
      root = null; // an unreadable composite passes unchanged
    }
    if (root && bhLocalName(root) === 'svg') {
      const owners = bhPPOwnerIndex(root);
      const separate = active.filter((source) => bhPPOutputModeOf(source) === 'separate');
      const merge = active.filter((source) => bhPPOutputModeOf(source) === 'merge');
      if (separate.length > 0) bhPPInjectSeparateLines(root, owners, separate, failures);
      if (merge.length > 0) {
        const merged = bhPPMergeStage1(root, owners, merge, failures);
        if (merged.length > 0) bhPPExactSplice(root, merged);
      }
      if (failures.length > 0) root.setAttribute('data-brennholt-preprocess-relief-failed', String(failures.length));
      result = new XMLSerializer().serializeToString(root);
    }
  }
  bhPPRecordFailures(list, failures);
  return result;
}

// The failures remembered for a source, while its settings are still the ones they came from.
function bhPPCurrentFailures(source) {
  const entry = source ? bhPPReliefFailures.get(source.id) : null;
  return entry && entry.key === bhPPSourceKey(source) ? entry.failures : [];
}

// The number of reliefs the loaded composite could not apply (its root says so).
function bhPPLoadedFailureCount(text = window.sourceText) {
  const rootTag = /<svg\b[^>]*>/.exec(String(text ?? ''))?.[0] ?? '';
  return Number(/\sdata-brennholt-preprocess-relief-failed="(\d+)"/.exec(rootTag)?.[1] ?? 0);
}

// The refusal of output while reliefs of `sources` could not be applied; empty when none.
function bhPPFailureRefusal(sources) {
  const named = [];
  for (const source of sources) {
    for (const failure of bhPPCurrentFailures(source)) named.push(`${bhPPDisplayName(source)} · owner ${failure.owner} · ${failure.kind} · ${failure.reason}`);
  }
  if (named.length === 0) return '';
  return bhLanguage === 'en'
    ? `Corner relief could not be applied: ${named.join('; ')}. Switch those dogbones off or pick SEPARATE LINE.`
    : `Кісточки не вдалося застосувати: ${named.join('; ')}. Вимкніть ці кісточки або виберіть ОКРЕМА ЛІНІЯ.`;
}

// The refusal for the loaded input: the sources in it whose reliefs failed.
function bhPPLoadedFailureRefusal() {
  if (bhPPLoadedFailureCount() === 0) return '';
  const shown = bhSourceState.viewMode === 'source' ? bhSourceState.sources.filter((source) => source.id === bhSourceState.selectedId) : window.bhEnabledSources();
  return (
    bhPPFailureRefusal(shown) ||
    (bhLanguage === 'en'
      ? 'Corner relief could not be applied to the loaded input. Switch those dogbones off or pick SEPARATE LINE.'
      : 'Кісточки не вдалося застосувати до завантаженого входу. Вимкніть ці кісточки або виберіть ОКРЕМА ЛІНІЯ.')
  );
}

(function bhInstallCornerReliefLayer() {
  const plainBuild = window.bhBuildComposite;
  if (typeof plainBuild === 'function' && !plainBuild.bhCornerRelief) {
    const build = function bhBuildComposite(sources) {
      return bhPPInjectComposite(plainBuild(sources), sources);
    };
    build.bhCornerRelief = true;
    window.bhBuildComposite = build;
    if (window.BrennholtAPI?.sources) window.BrennholtAPI.sources.buildComposite = build;
  }

  const plainAudit = window.bhAuditCompositeOpenCurves;
  if (typeof plainAudit === 'function') {
    window.bhAuditCompositeOpenCurves = function bhAuditCompositeOpenCurves(text) {
      if (typeof text !== 'string' || !text.includes('data-brennholt-preprocess-corner-relief')) return plainAudit(text);
      let root;
      try {
        root = window.BrennholtSvg.parse(text).documentElement;
      } catch {
        return plainAudit(text);
      }
      const lines = [...root.querySelectorAll('[data-brennholt-preprocess-corner-relief="1"]')];
      if (lines.length === 0) return plainAudit(text);
      for (const line of lines) line.remove();
      return plainAudit(new XMLSerializer().serializeToString(root));
    };
  }

  const plainSignature = window.bhSignature;
  if (typeof plainSignature === 'function') {
    window.bhSignature = function bhSignature(sources) {
      const list = sources ?? [];
      const reliefs = list.map(bhPPSourceKey).join('|');
      const modes = list
        .map((source) => {
          const cfg = bhPPCfg(source);
          return `${source.id}:${cfg.outputMode}:${cfg.extraReachMm.toFixed(3)}:${cfg.generated?.reliefModel ?? ''}`;
        })
        .join('|');
      return `${plainSignature(list)}|PP:${reliefs}|PP020:${modes}`;
    };
  }

  // Output made from a composite whose reliefs failed would silently lack them.
  const plainExport = window.bhExportProduction;
  if (typeof plainExport === 'function') {
    window.bhExportProduction = async function bhExportProduction(event) {
      const refusal = bhPPLoadedFailureRefusal();
      if (refusal) {
        window.safeStatus?.(refusal, 'bad');
        window.bh0325SetOutputStatus?.(refusal, 'bad');
        return;
      }
      return plainExport(event);
    };
  }
})();
