// Centreline documents: immutable, versioned sets of millimetre curves tied to the source
// drawing they were built from, kept as one list in the web view's local storage. A document
// goes stale when its source changes ("source") or the centreline engine changes ("engine").
(function installNeonDocuments(global) {
  'use strict';

  const STORAGE_KEY = 'brennholt_neon_documents_v1';
  const MAX_TEXT = 4000000;
  const MAX_EDGES = 5000;
  const MAX_POINTS = 100000;
  const MAX_COORDINATE = 1000000;
  const MAX_NAME = 250;
  const MAX_INSET_PARTS = 5000;

  const TEXT = {
    tooLarge: 'Бібліотека траєкторій завелика.',
    unreadable: 'Не вдалося прочитати бібліотеку траєкторій. Збережені дані залишено без змін.',
    notList: 'Некоректна бібліотека траєкторій.',
    notFound: 'Траєкторію не знайдено.',
    stale: 'Траєкторія застаріла. Перебудуй її у розділі «Неон».',
    sourceChanged: 'Джерело змінилося під час побудови.',
    document: 'Некоректна траєкторія неону.',
    empty: 'Порожня крива.',
    segment: 'Некоректний сегмент.',
    coordinates: 'Некоректні координати траєкторії.',
    detailed: 'Траєкторія надто детальна.',
    inset: 'Некоректне звуження силуету.',
    rounding: 'Некоректне скруглення траєкторії.',
  };

  const isText = (v) => typeof v === 'string';
  const inRange = (v, lo, hi) => Number.isFinite(v) && v >= lo && v <= hi;
  const EDGE_EXTRAS = ['owner', 'owners', 'repeatInstance', 'repeatDetached', 'startSplit', 'endSplit'];

  function checkEdges(edges) {
    if (!Array.isArray(edges) || edges.length < 1 || edges.length > MAX_EDGES) throw new Error(TEXT.document);
    let points = 0;
    return edges.map((edge) => {
      if (!edge || typeof edge !== 'object' || typeof edge.closed !== 'boolean') throw new Error(TEXT.document);
      if (!Array.isArray(edge.segments) || edge.segments.length === 0) throw new Error(TEXT.empty);
      const segments = edge.segments.map((seg) => {
        const count = seg?.type === 'L' ? 2 : seg?.type === 'C' ? 4 : 0;
        if (!count || !Array.isArray(seg.p) || seg.p.length !== count) throw new Error(TEXT.segment);
        points += count;
        return {
          type: seg.type,
          p: seg.p.map((p) => {
            if (!Array.isArray(p) || p.length !== 2 || !p.every((v) => Number.isFinite(v) && Math.abs(v) <= MAX_COORDINATE)) throw new Error(TEXT.coordinates);
            return [p[0], p[1]];
          }),
        };
      });
      if (points > MAX_POINTS) throw new Error(TEXT.detailed);
      const out = { closed: edge.closed, segments };
      for (const key of EDGE_EXTRAS) if (edge[key] !== undefined) out[key] = JSON.parse(JSON.stringify(edge[key]));
      return out;
    });
  }

  function checkInset(inset) {
    if (!inset || typeof inset !== 'object' || !inRange(inset.distance, 0.1, 1000) || !Array.isArray(inset.parts) || inset.parts.length > MAX_INSET_PARTS) {
      throw new Error(TEXT.inset);
    }
    return {
      distance: inset.distance,
      parts: inset.parts.map((part) => {
        const owner = part?.owner;
        if (!(isText(owner) || Number.isFinite(owner)) || !inRange(part.distance, 0, inset.distance)) throw new Error(TEXT.inset);
        return { owner, distance: part.distance };
      }),
    };
  }

  // A checked copy of a document; refuses it with the text of its first fault.
  function validate(document) {
    const d = document;
    const header =
      d &&
      typeof d === 'object' &&
      d.schema === 1 &&
      d.units === 'mm' &&
      isText(d.id) &&
      d.id.length > 0 &&
      isText(d.sourceId) &&
      isText(d.sourceKey) &&
      isText(d.version) &&
      Number.isSafeInteger(d.revision) &&
      d.revision >= 1 &&
      (d.mode === 'line' || d.mode === 'silhouette') &&
      isText(d.name) &&
      d.name.length <= MAX_NAME &&
      Array.isArray(d.repeatGroups) &&
      (d.edited === undefined || typeof d.edited === 'boolean') &&
      (d.editedAt === undefined || Number.isFinite(d.editedAt));
    if (!header) throw new Error(TEXT.document);
    const out = {
      schema: 1,
      units: 'mm',
      id: d.id,
      sourceId: d.sourceId,
      sourceKey: d.sourceKey,
      version: d.version,
      revision: d.revision,
      mode: d.mode,
      name: d.name,
      edges: checkEdges(d.edges),
      repeatGroups: JSON.parse(JSON.stringify(d.repeatGroups)),
    };
    if (d.silhouetteInset !== undefined && d.silhouetteInset !== null) {
      if (d.mode !== 'silhouette') throw new Error(TEXT.inset);
      out.silhouetteInset = checkInset(d.silhouetteInset);
    }
    if (d.rounding !== undefined && d.rounding !== null) {
      const r = d.rounding;
      if (!r || typeof r !== 'object' || !inRange(r.radius, 0.1, 1000)) throw new Error(TEXT.rounding);
      let baseEdges;
      try {
        baseEdges = checkEdges(r.baseEdges);
      } catch {
        throw new Error(TEXT.rounding);
      }
      out.rounding = { radius: r.radius, baseEdges };
    }
    if (d.edited !== undefined) out.edited = d.edited;
    if (d.editedAt !== undefined) out.editedAt = d.editedAt;
    return out;
  }

  const copy = (value) => JSON.parse(JSON.stringify(value));

  // A store over the documents kept in `storage` (the page's local storage by default).
  function create({ sourceInfo, version, storage = global.localStorage }) {
    const raw = storage.getItem(STORAGE_KEY);
    let documents = [];
    if (raw !== null && raw !== undefined) {
      if (raw.length > MAX_TEXT) throw new Error(TEXT.tooLarge);
      let parsed;
      try {
        parsed = JSON.parse(raw);
      } catch {
        throw new Error(TEXT.unreadable);
      }
      if (!Array.isArray(parsed)) throw new Error(TEXT.notList);
      documents = parsed.map(validate);
    }

    const keyOf = (info) => (info ? String(info.geometryKey ?? info.hash ?? '') : null);
    function state(doc) {
      let info;
      try {
        info = sourceInfo(doc.sourceId);
      } catch {
        return 'source';
      }
      if (!info || keyOf(info) !== doc.sourceKey) return 'source';
      return doc.version === version ? 'ready' : 'engine';
    }
    function write(list) {
      const text = JSON.stringify(list);
      if (text.length > MAX_TEXT) throw new Error(TEXT.tooLarge);
      storage.setItem(STORAGE_KEY, text);
      documents = list;
    }

    return {
      version,
      state,
      list() {
        return documents.map((doc) => ({ id: doc.id, name: doc.name, revision: doc.revision, sourceId: doc.sourceId, mode: doc.mode, state: state(doc), edges: doc.edges.length }));
      },
      get(id) {
        const doc = documents.find((d) => d.id === id);
        if (!doc) throw new Error(TEXT.notFound);
        if (state(doc) !== 'ready') throw new Error(TEXT.stale);
        return copy(doc);
      },
      publish(input) {
        let info = null;
        try {
          info = sourceInfo(input.sourceId);
        } catch {
          info = null;
        }
        if (!info || keyOf(info) !== input.sourceKey) throw new Error(TEXT.sourceChanged);
        const id = `neon-${input.sourceId}-${input.mode}`;
        const previous = documents.find((d) => d.id === id);
        const doc = validate({ repeatGroups: [], ...copy(input), id, revision: previous ? previous.revision + 1 : 1, version, units: 'mm', schema: 1 });
        write([...documents.filter((d) => d.id !== id), doc]);
        return copy(doc);
      },
      remove(id) {
        if (!documents.some((d) => d.id === id)) throw new Error(TEXT.notFound);
        write(documents.filter((d) => d.id !== id));
      },
    };
  }

  global.BrennholtNeonDocuments = { create, validate, STORAGE_KEY, TEXT };
})(typeof self !== 'undefined' ? self : globalThis);
