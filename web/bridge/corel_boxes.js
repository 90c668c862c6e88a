// The boxes page's finished boxes in the workbench: one CorelDRAW transfer with every copy side by
// side (`bhBuildCompositeBoxTransfer`, also the file the boxes page saves), or sources of the
// nesting (`bhAddCompositeBoxesToNesting`), added only when the part builder is shown to see
// exactly every box's part, mounting holes and V-CUT grooves; otherwise nothing stays added.

const BH_BOX_MAX_ITEMS = 100;
const BH_BOX_MAX_COPIES = 500;
const BH_BOX_GAP_MM = 20;
const BH_BOX_SVG_NS = 'http://www.w3.org/2000/svg';

// The boxes' messages are Ukrainian, given in English by the boxes' translation table.
const bhBoxText = (text) => bhCorelBoxText(text);
const bhBoxError = (text) => new Error(bhBoxText(text));
const bhBoxChild = (root, id) => [...root.children].find((child) => child.getAttribute('id') === id) ?? null;
const bhBoxFinite = (value) => typeof value === 'number' && Number.isFinite(value);

// Parses and checks one box; answers its root, CUT path, hole paths' data and the V-CUT line count.
function bhCheckCompositeBox(item) {
  const name = String(item?.name ?? '');
  const root = new DOMParser().parseFromString(String(item?.svg ?? ''), 'image/svg+xml').documentElement;
  if (!root || root.localName !== 'svg' || root.getElementsByTagName('parsererror').length) throw bhBoxError(`Некоректний SVG короба: ${name}`);
  const invalid = () => bhBoxError(`Геометрія короба «${name}» не пройшла перевірку CUT/отворів/V-CUT.`);
  const width = Number(item.blankWidth);
  const height = Number(item.blankHeight);
  if (!(width > 0 && width < 100000 && height > 0 && height < 100000)) throw invalid();
  const box = String(root.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  if (box.length !== 4 || !box.every(Number.isFinite) || Math.abs(box[2] - width) > 0.01 + 1e-9 || Math.abs(box[3] - height) > 0.01 + 1e-9) throw invalid();
  const quantity = Number(item.quantity);
  if (!Number.isInteger(quantity) || quantity < 1 || quantity > 999) throw invalid();
  const cut = bhBoxChild(root, 'CUT') ?? root.querySelector('[id="CUT"]');
  const cutPaths = cut ? [...cut.getElementsByTagName('path')] : [];
  if (cutPaths.length !== 1 || !/[zZ]\s*$/.test(cutPaths[0].getAttribute('d') ?? '')) throw invalid();
  const holesGroup = root.querySelector('[id="MOUNT_HOLES"]');
  const grooves = root.querySelector('[id="V-CUT"]');
  if (!holesGroup || !grooves) throw invalid();
  const circles = [...holesGroup.getElementsByTagName('circle')];
  if (circles.length !== Number(item.holes)) throw invalid();
  const holes = circles.map((circle) => {
    const [cx, cy, r] = ['cx', 'cy', 'r'].map((name_) => Number(circle.getAttribute(name_)));
    if (![cx, cy, r].every(Number.isFinite) || !(r > 0)) throw bhBoxError('Некоректний монтажний отвір у SVG короба.');
    return `M ${cx + r} ${cy} A ${r} ${r} 0 1 0 ${cx - r} ${cy} A ${r} ${r} 0 1 0 ${cx + r} ${cy} Z`;
  });
  const grooveLines = grooves.getElementsByTagName('line').length;
  return { name, root, quantity, width, height, holes, grooveLines };
}

// Prefixes every id inside a copy so that the copies stay unique.
function bhPrefixBoxIds(group, prefix) {
  const renamed = new Map();
  for (const element of group.querySelectorAll('[id]')) {
    const id = element.getAttribute('id');
    renamed.set(id, `${prefix}${id}`);
    element.setAttribute('id', `${prefix}${id}`);
  }
  for (const element of group.getElementsByTagName('*')) {
    for (const attribute of [...element.attributes]) {
      const value = attribute.value;
      if (!value.includes('#')) continue;
      const next = value.replace(/#([^\s)"']+)/g, (whole, id) => (renamed.has(id) ? `#${renamed.get(id)}` : whole));
      if (next !== value) element.setAttribute(attribute.name, next);
    }
  }
}

function bhBuildCompositeBoxTransfer(destination, items) {
  if (!Array.isArray(items) || items.length === 0 || items.length > BH_BOX_MAX_ITEMS) throw bhBoxError('Немає коректних коробів для передачі.');
  const doc = document.implementation.createDocument(BH_BOX_SVG_NS, 'svg', null);
  const root = doc.documentElement;
  root.setAttribute('fill-rule', 'evenodd');
  root.setAttribute('data-brennholt-transfer', '0.7');
  root.setAttribute('data-brennholt-layout', 'composite-box');
  root.setAttribute('data-brennholt-output-hierarchy', 'BOX/GROOVE+CUT/COMPOUND_PART');
  let cursor = 0;
  let copies = 0;
  let holes = 0;
  let tallest = 0;
  for (const item of items) {
    const box = bhCheckCompositeBox(item);
    if (copies + box.quantity > BH_BOX_MAX_COPIES) throw bhBoxError('За одну передачу можна надіслати не більше 500 коробів.');
    const parts = ['V-CUT', 'CUT', 'SOURCE'].map((id) => bhBoxChild(box.root, id)).filter(Boolean);
    for (let copy = 0; copy < box.quantity; copy++) {
      const number = copies + 1;
      const group = doc.createElementNS(BH_BOX_SVG_NS, 'g');
      group.setAttribute('id', `brennholt-box-${String(number).padStart(3, '0')}`);
      group.setAttribute('data-brennholt-role', 'composite-box');
      group.setAttribute('transform', `translate(${cursor} 0)`);
      for (const part of parts) {
        const clone = doc.importNode(part, true);
        if (part.getAttribute('id') === 'CUT') {
          const path = clone.getElementsByTagName('path')[0];
          path.setAttribute('d', [path.getAttribute('d').trim(), ...box.holes].join(' '));
          path.setAttribute('fill-rule', 'evenodd');
          path.setAttribute('data-brennholt-role', 'compound-cut-part');
        }
        group.append(clone);
      }
      bhPrefixBoxIds(group, `bh-box-${number}-`);
      root.append(group);
      cursor += box.width + BH_BOX_GAP_MM;
      tallest = Math.max(tallest, box.height);
      copies++;
      holes += box.holes.length;
    }
  }
  const width = Math.max(1, cursor - BH_BOX_GAP_MM);
  root.setAttribute('width', `${width}mm`);
  root.setAttribute('height', `${tallest}mm`);
  root.setAttribute('viewBox', `0 0 ${width} ${tallest}`);
  root.setAttribute('data-brennholt-compound-count', String(copies));
  bhCorelUnlockTree(root);
  return {
    protocol: 'brennholt-transfer/0.7',
    transfer_id: `BH_BOX_${Date.now()}_${bhCorelRandom(7)}`,
    destination: destination === 'new' ? 'new' : 'active',
    units: 'mm',
    geometry_mode: 'composite-box-original-svg',
    precision_target_mm: 0.05,
    layout_type: 'composite-box',
    width_mm: width,
    height_mm: tallest,
    svg_xml: `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(root)}`,
    corel_safe: { groups: root.getElementsByTagName('g').length, locks: 0, references: 0, compound_parts: copies },
    source_audit: { ok: true, expected: copies, unique: copies, missing: 0, duplicates: 0, hash_mismatch: 0 },
    sources: { count: items.length, parts: copies, kinds: ['composite-box'], holes },
  };
}

const bhBoxDisplayName = (name) => String(name || 'Композитний короб').replace(/[<>&"']/g, '_').slice(0, 120);

// Counts what the part builder made of one added box source.
function bhBoxTopology(workspace, source, expected) {
  const groups = [...workspace.querySelectorAll('[data-brennholt-source-bucket]')].filter((group) =>
    String(group.getAttribute('data-brennholt-source-bucket')).startsWith(`${source.id}::`),
  );
  const partsOk = groups.every(
    (group) => group.querySelectorAll('[data-velmora-solid="1"]').length === 1 && group.querySelectorAll('[data-velmora-hole="1"]').length === 0,
  );
  const items = (window.sourceArchive?.items ?? []).filter((item) => item.node?.getAttribute?.('data-brennholt-source-id') === source.id);
  const operation = (item) => item.operation ?? item.node?.getAttribute?.('data-brennholt-operation');
  const holes = items.filter((item) => operation(item) === 'drill' && Number.isInteger(item.brennholtPhysicalPart)).length;
  const grooves = items.filter((item) => operation(item) === 'groove').length;
  const found = { parts: partsOk ? groups.length : -1, holes, grooves };
  if (found.parts === expected.parts && holes === expected.holes && grooves === expected.grooves) return null;
  return bhBoxText(
    `Топологія короба «${source.displayName}» не збігається: ${groups.length}/${expected.parts} деталей, ${holes}/${expected.holes} отворів, ${grooves}/${expected.grooves} V-CUT.`,
  );
}

async function bhAddCompositeBoxesToNesting(items) {
  bhBuildCompositeBoxTransfer('active', items);
  const prepared = items.map((item) => {
    const box = bhCheckCompositeBox(item);
    if (bhBoxChild(box.root, 'SOURCE')) {
      throw bhBoxError(`Короб «${box.name}» містить імпортований дизайн SOURCE. Його прив’язку до розкладки ще не перевірено; скористайтесь прямою передачею в Corel.`);
    }
    box.root.setAttribute('data-brennholt-composite-box', '1');
    const displayName = bhBoxDisplayName(item.name);
    return {
      box,
      source: {
        id: bhNewId(),
        type: 'composite-box',
        displayName,
        originalName: `${displayName}.svg`,
        svg: new XMLSerializer().serializeToString(box.root),
        enabled: true,
        qty: box.quantity,
        grooveMode: false,
        respectGrouping: false,
        objectCount: 1,
        addedAt: Date.now(),
        liveCorel: false,
      },
    };
  });
  for (const { source } of prepared) {
    const audit = bhGetSourceGeometryAudit(source);
    if (audit.blocking) throw new Error(bhBoxText(`Короб «${source.displayName}»: ${bhGeometryAuditMessage(audit, false)}`));
  }

  const sources = bhSourceState.sources;
  const previous = { selectedId: bhSourceState.selectedId, viewMode: bhSourceState.viewMode };
  const added = prepared.map(({ source }) => source);
  try {
    sources.push(...added);
    bhSourceState.selectedId = added.at(-1).id;
    bhSourceState.viewMode = 'all';
    window.bhInvalidateNesting();
    window.bhRenderSources?.();
    window.bhShowAllSelected();
    if (bhCurrentGeometryAudit?.blocking) throw new Error(bhGeometryAuditMessage(bhCurrentGeometryAudit, false) || 'SOURCE GEOMETRY AUDIT FAIL');
    const built = window.bhBuildPhysicalPartWorkspace();
    if (!built?.workspace || !window.sourceArchive?.mappingReady) throw bhBoxError('Не вдалося прив’язати всі контури короба до фізичної деталі.');
    for (const { box, source } of prepared) {
      const problem = bhBoxTopology(built.workspace, source, {
        parts: box.quantity,
        holes: box.holes.length * box.quantity,
        grooves: box.grooveLines * box.quantity,
      });
      if (problem) throw new Error(problem);
    }
  } catch (error) {
    for (const source of added) {
      const at = sources.indexOf(source);
      if (at >= 0) sources.splice(at, 1);
    }
    bhSourceState.selectedId = previous.selectedId;
    bhSourceState.viewMode = previous.viewMode;
    window.bhInvalidateNesting();
    window.bhRenderSources?.();
    try {
      const back = sources.find((source) => source.id === previous.selectedId);
      if (previous.viewMode === 'source' && back) window.bhShowSource(back.id);
      else if (window.bhEnabledSources().length) window.bhShowAllSelected();
    } catch (showError) {
      console.warn('[Brennholt] showing the sources again failed', showError);
    }
    throw error;
  }
  bhScheduleSave();
  const copies = added.reduce((sum, source) => sum + source.qty, 0);
  const boxes = added.length;
  const message =
    bhLanguage === 'en'
      ? `Added ${boxes} ${boxes === 1 ? 'box' : 'boxes'} · ${copies} ${copies === 1 ? 'part' : 'parts'}. CUT, holes and V-CUT kept.`
      : `Додано ${boxes} ${bhUkrainianPlural(boxes, ['короб', 'короби', 'коробів'])} · ${copies} ${bhUkrainianPlural(copies, ['деталь', 'деталі', 'деталей'])}. CUT, отвори й V-CUT збережено.`;
  return { count: copies, message };
}
