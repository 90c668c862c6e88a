// SVG metadata attributes: `BrennholtSvgMetadata`, the one table of the data attributes that
// carry the system's metadata in every drawing passing between the pages, the native commands
// and the CorelDRAW add-in, with the literal values written into them and the rules by prefix
// that decide which attributes survive a copy. Every page takes attribute names from here.
// Attributes without a reader are stamps: written exactly as listed, never parsed back.
(function installSvgMetadata(global) {
  'use strict';

  const PREFIX = Object.freeze({
    brennholt: 'data-brennholt-', // source, composite, preview, production and output labels
    velmora: 'data-velmora-', // CorelDRAW capture identity and result placement labels
    bh: 'data-bh-', // page state and engine-run stamps
    tivver: 'data-tivver-', // the irregular-nesting engine's item number
  });

  const ATTR = Object.freeze({
    // Composite leaf labels, written by the composite build on every leaf.
    templateToken: 'data-brennholt-template-token',
    templateLocal: 'data-brennholt-template-local',
    sourceId: 'data-brennholt-source-id',
    sourceType: 'data-brennholt-source-type',
    copyIndex: 'data-brennholt-copy-index',
    sourceOrder: 'data-brennholt-source-order',
    sourceOffsetXMm: 'data-brennholt-source-offset-x-mm',
    sourceScaleX: 'data-brennholt-source-scale-x',
    sourceScaleY: 'data-brennholt-source-scale-y',
    sourceVbx: 'data-brennholt-source-vbx',
    sourceVby: 'data-brennholt-source-vby',
    grooveMode: 'data-brennholt-groove-mode',
    sessionId: 'data-brennholt-session-id',
    placementGroup: 'data-brennholt-placement-group',
    operation: 'data-brennholt-operation',
    layer: 'data-brennholt-layer',
    composite: 'data-brennholt-composite',
    compositeTransformMode: 'data-brennholt-composite-transform-mode',
    compositeBox: 'data-brennholt-composite-box',

    // CorelDRAW capture, written into the selection by the add-in or the X3 macro.
    corelId: 'data-velmora-corel-id',
    corelIndex: 'data-velmora-corel-index',
    corelSubpathIndex: 'data-velmora-corel-subpath-index',
    corelGroup: 'data-brennholt-corel-group',
    corelGroupPath: 'data-brennholt-corel-group-path',
    corelContentWidthMm: 'data-brennholt-corel-content-width-mm',
    corelContentHeightMm: 'data-brennholt-corel-content-height-mm',
    corelFill: 'data-brennholt-corel-fill',
    corelFillMode: 'data-brennholt-corel-fill-mode',
    corelOutline: 'data-brennholt-corel-outline',
    corelOutlineWidthMm: 'data-brennholt-corel-outline-width-mm',
    corelYAxis: 'data-brennholt-corel-y-axis',
    corelYAxisFix: 'data-brennholt-corel-y-axis-fix',
    corelCanonical: 'data-brennholt-corel-canonical',
    corelObjectIsolation: 'data-brennholt-corel-object-isolation',
    corelOwner: 'data-brennholt-corel-owner',
    corelSafe: 'data-brennholt-corel-safe',

    // Generated geometry in a composite.
    plotterFrame: 'data-brennholt-plotter-frame',
    plotterMode: 'data-brennholt-plotter-mode',
    plotterMarginMm: 'data-brennholt-plotter-margin-mm',
    mountingHole: 'data-brennholt-mounting-hole',
    mountingOwner: 'data-brennholt-mounting-owner',
    cornerRelief: 'data-brennholt-preprocess-corner-relief',
    reliefTarget: 'data-brennholt-relief-target',
    reliefOwnerOrder: 'data-brennholt-relief-owner-order',
    reliefKey: 'data-brennholt-relief-key',

    // Corner-relief parameters and stamps of relief curves and merged contours.
    preprocess: 'data-brennholt-preprocess',
    preprocessReliefCount: 'data-brennholt-preprocess-relief-count',
    reliefAngleDeg: 'data-brennholt-relief-angle-deg',
    reliefToolDiameterMm: 'data-brennholt-relief-tool-diameter-mm',
    reliefModel: 'data-brennholt-relief-model',
    reliefOutputMode: 'data-brennholt-relief-output-mode',
    reliefExtraMm: 'data-brennholt-relief-extra-mm',
    reliefReachMm: 'data-brennholt-relief-reach-mm',
    reliefStartOffsetMm: 'data-brennholt-relief-start-offset-mm',
    reliefTangentReachMm: 'data-brennholt-relief-tangent-reach-mm',
    reliefEndExtraRadiusMm: 'data-brennholt-relief-end-extra-radius-mm',
    reliefEndCenterMm: 'data-brennholt-relief-end-center-mm',
    reliefPhysicalEndMm: 'data-brennholt-relief-physical-end-mm',
    reliefMerge: 'data-brennholt-preprocess-corner-relief-merge',
    mergeVersion: 'data-brennholt-preprocess-merge-version',
    mergeTarget: 'data-brennholt-preprocess-merge-target',
    mergeBones: 'data-brennholt-preprocess-merge-bones',
    mergeProxy: 'data-brennholt-preprocess-merge-proxy',
    mergeBridgeMm: 'data-brennholt-preprocess-merge-bridge-mm',
    mergeLab: 'data-brennholt-preprocess-merge-lab',
    mergeOwners: 'data-brennholt-preprocess-merge-owners',
    mergeFailed: 'data-brennholt-preprocess-merge-failed',
    reliefFailed: 'data-brennholt-preprocess-relief-failed', // reliefs of the composite that could not be applied
    mergeOriginalGeometry: 'data-brennholt-preprocess-merge-original-geometry',
    mergeOriginalGeometryFallback: 'data-brennholt-preprocess-merge-original-geometry-fallback',
    mergeExactSplices: 'data-brennholt-preprocess-merge-exact-splices',
    mergeExactCurveSegments: 'data-brennholt-preprocess-merge-exact-curve-segments',
    mergeLocalProxyPoints: 'data-brennholt-preprocess-merge-local-proxy-points',
    mergeMatchTolMm: 'data-brennholt-preprocess-merge-match-tol-mm',
    originalGeometryLab: 'data-brennholt-preprocess-original-geometry-lab',
    originalGeometryExactOwners: 'data-brennholt-preprocess-original-geometry-exact-owners',
    originalGeometryFallbackOwners: 'data-brennholt-preprocess-original-geometry-fallback-owners',

    // Workspace and preview drawings (display copies, never exported).
    physicalPart: 'data-brennholt-physical-part',
    physicalPartBuilder: 'data-brennholt-physical-part-builder',
    sourceBucket: 'data-brennholt-source-bucket',
    sourceIndices: 'data-brennholt-source-indices',
    part: 'data-velmora-part',
    sourceIndex: 'data-velmora-source-index',
    hole: 'data-velmora-hole',
    solid: 'data-velmora-solid',
    contourDepth: 'data-velmora-contour-depth',
    materialBand: 'data-brennholt-material-band',
    processHidden: 'data-brennholt-process-hidden',
    sourceContours: 'data-brennholt-source-contours',
    materialContours: 'data-brennholt-material-contours',
    processContours: 'data-brennholt-process-contours',
    rigidIslands: 'data-brennholt-rigid-islands',
    openCurveMarkers: 'data-brennholt-open-curve-markers',
    openSourcePreview: 'data-brennholt-open-source-preview',
    previewBaseTransform: 'data-brennholt-preview-base-transform',
    previewOffsetX: 'data-brennholt-preview-offset-x',
    previewOffsetY: 'data-brennholt-preview-offset-y',
    adaptivePreviewPack: 'data-brennholt-adaptive-preview-pack',
    inputTopologyPreview: 'data-brennholt-input-topology-preview',
    grooveReliefPreview: 'data-brennholt-preprocess-groove-preview',
    groupPreview: 'data-brennholt-group-preview',
    groupPreviewFrame: 'data-brennholt-group-preview-frame',
    groupProxy: 'data-brennholt-group-proxy',
    reliefOverlay: 'data-bh-pp-overlay',
    reliefOverlayHit: 'data-bh-pp-hit',

    // Nesting results.
    tivverItem: 'data-tivver-item',
    rootIndex: 'data-velmora-root-index',
    resultSourceOrder: 'data-velmora-source-order',
    directSourceIndex: 'data-velmora-direct-source-index',
    partTransform: 'data-velmora-part-transform',
    xMm: 'data-velmora-x-mm',
    yMm: 'data-velmora-y-mm',
    sheet: 'data-velmora-sheet',
    sheetCount: 'data-velmora-sheet-count',
    combinedWidthMm: 'data-velmora-combined-width-mm',
    sheetGuide: 'data-velmora-sheet-guide',
    canvasWidthMm: 'data-velmora-canvas-width-mm',
    sheetHeightMm: 'data-velmora-sheet-height-mm',
    sheetWidthMm: 'data-velmora-sheet-width-mm',
    stripWidthMm: 'data-velmora-strip-width-mm',
    containerWidthMm: 'data-velmora-container-width-mm',
    containerHeightMm: 'data-velmora-container-height-mm',
    irregularResult: 'data-velmora-irregular-result',
    irregularFrame: 'data-velmora-irregular-frame',
    irregularFrames: 'data-velmora-irregular-frames',
    hybridIrregular: 'data-velmora-hybrid-irregular',
    maxXMm: 'data-velmora-max-x-mm',
    sheetFrame: 'data-velmora-sheet-frame',
    fullNestSheetTest: 'data-velmora-full-nest-sheet-test',
    tileLab: 'data-velmora-tile-lab',
    geometryCheck: 'data-velmora-geometry-check',
    geometryParts: 'data-velmora-geometry-parts',
    clusterParts: 'data-brennholt-cluster-parts',
    fullnestRigidClusters: 'data-brennholt-fullnest-rigid-clusters',
    fullnestMultisheet: 'data-brennholt-fullnest-multisheet',
    patternMultisheet: 'data-brennholt-pattern-multisheet',
    sheetFrameNumber: 'data-brennholt-sheet-frame',
    rectangleInstance: 'data-brennholt-rectangle-instance',
    sheetMargin: 'data-brennholt-sheet-margin',
    sheetOutline: 'data-brennholt-sheet-outline',
    finish: 'data-brennholt-finish',
    finishAngle: 'data-brennholt-finish-angle',
    finishDirection: 'data-brennholt-finish-direction',
    finishSkeleton: 'data-brennholt-finish-skeleton',
    finishMoved: 'data-brennholt-finish-moved',
    tivverGapMode: 'data-bh-tivver-gap-mode',
    tivverEdgeCompensationMm: 'data-bh-tivver-edge-compensation-mm',
    tivverProxyInflationMm: 'data-bh-tivver-proxy-inflation-mm',
    tivverUserMarginMm: 'data-bh-tivver-user-margin-mm',
    tivverSolverOffsetMm: 'data-bh-tivver-solver-offset-mm',

    // Production output, read by the native DXF export.
    productionSheet: 'data-brennholt-sheet',
    role: 'data-brennholt-role',
    compound: 'data-brennholt-compound',
    subpathCount: 'data-brennholt-subpath-count',
    exportRank: 'data-brennholt-export-rank',
    exportSource: 'data-brennholt-export-source',
    exportXMm: 'data-brennholt-export-x-mm',
    exportYMm: 'data-brennholt-export-y-mm',
    exportOrder: 'data-brennholt-export-order',
    exportSeq: 'data-brennholt-export-seq',
    compoundCount: 'data-brennholt-compound-count',
    combineFallbackCount: 'data-brennholt-combine-fallback-count',
    postprocessHooks: 'data-brennholt-postprocess-hooks',
    combineFallback: 'data-brennholt-combine-fallback',
    outputMode: 'data-brennholt-output-mode',
    outputHierarchy: 'data-brennholt-output-hierarchy',

    // Root of the transfer drawing sent to CorelDRAW.
    cutTransfer: 'data-brennholt-cut-transfer',
    cutGeometry: 'data-brennholt-cut-geometry',
    cutPrecisionTargetMm: 'data-brennholt-cut-precision-target-mm',
    cutLayout: 'data-brennholt-cut-layout',
    cutOutputHierarchy: 'data-brennholt-cut-output-hierarchy',
    cutCompoundCount: 'data-brennholt-cut-compound-count',
    cutOperationOutput: 'data-brennholt-cut-operation-output',

    // Module pages.
    labFrame: 'data-brennholt-lab-frame',
    labFrameHoles: 'data-brennholt-lab-frame-holes',
    labHoles: 'data-brennholt-lab-holes',
    labOperation: 'data-brennholt-lab-operation',
    neonTrajectory: 'data-brennholt-neon-trajectory',
    neonRevision: 'data-brennholt-neon-revision',
    neonStartSplit: 'data-brennholt-neon-start-split',
    neonEndSplit: 'data-brennholt-neon-end-split',
    faceSource: 'data-bh-face-source',

    // Page elements of the workbench (HTML, not drawings).
    pageVersion: 'data-brennholt-version',
    publicVersion: 'data-brennholt-public-version',
    manual: 'data-bh-manual',
    sheetHeading: 'data-bh-sheet-heading',
    stopLabel: 'data-bh-stop-label',
    widthMm: 'data-bh-width-mm',
    heightMm: 'data-bh-height-mm',
    fastV2Clean: 'data-bh-fast-v2-clean',
  });

  // Literal values written into the attributes above.
  const VALUE = Object.freeze({
    sourceTypes: Object.freeze(['svg', 'dxf', 'corel', 'composite-box']),
    operations: Object.freeze(['cut', 'groove', 'drill', 'source', 'frame']),
    compositeTransformMode: 'leaf-baked-0.2.6.1',
    corelFillModes: Object.freeze(['uniform', 'complex-fallback', 'complex-unsupported-x3', 'style-read-error-x3', 'none']),
    corelYAxis: 'svg-down-v1',
    corelYAxisFix: 'desktop-0.3.0.23',
    corelCanonical: 'x3-vba-0.9.6-canonical-subpath-split',
    corelSafe: 'groups-0-locks-0',
    corelCapturedFill: '#292827',
    plotterModes: Object.freeze(['rectangle', 'stepped']),
    reliefTargets: Object.freeze(['cut', 'groove']),
    preprocess: 'corner-relief-0.1',
    reliefModel: 'tangent-circle-v1',
    reliefOutputMode: 'separate',
    mergeVersion: '0.3.0',
    mergeProxy: 'polygon',
    mergeLab: '0.3.0',
    mergeOriginalGeometryNotNeeded: 'not-needed-nonpath',
    physicalPartBuilder: '0.3.0.6',
    adaptivePreviewPack: '0.3.0.58',
    inputTopologyPreview: '0.3.0.58',
    groupPreviewFrames: Object.freeze(['cut', 'virtual']),
    groupProxies: Object.freeze(['bounding-rectangle', 'rectangle', 'stepped']),
    geometryChecks: Object.freeze(['OK', 'FAIL']),
    fullnestRigidClusters: '0.3.0.34',
    finish: '1.1.0',
    roles: Object.freeze([
      'cut-part', 'groove-part', 'cut-part-fallback', 'groove-part-fallback', 'cut-group', 'groove-group',
      'sheet-group', 'cut-panel', 'groove-panel', 'sheet-outline', 'composite-box', 'compound-cut-part',
    ]),
    outputModes: Object.freeze(['structured-production', 'structured-cut-groove-side-by-side']),
    outputHierarchy: 'sheet/groove+cut/compound-part',
    cutTransfer: '0.7',
    cutGeometry: 'ORIGINAL_SOURCE_STRUCTURED_COMPOUND',
    cutPrecisionTargetMm: '0.05',
    cutOutputHierarchies: Object.freeze(['SHEET/GROOVE+CUT/COMPOUND_PART', 'BOX/GROOVE+CUT/COMPOUND_PART']),
    cutOperationOutput: 'CUT_GROOVE_SIDE_BY_SIDE',
    labOperationConstruction: 'construction',
    pageVersion: '0.15.64',
    publicVersion: '1.3.2-public',
    manualLanguages: Object.freeze(['uk', 'en']),
  });

  // Marks that only the system's own steps may start: the composite build removes them from
  // incoming sources, so that imported metadata never starts a generated operation.
  const INCOMING_SOURCE_STRIPPED = Object.freeze([
    ATTR.plotterFrame, ATTR.plotterMode, ATTR.plotterMarginMm, ATTR.mountingHole, ATTR.mountingOwner,
    ATTR.placementGroup,
  ]);

  // Added to an export clone only after its source audit passed.
  const EXPORT_ROUTING = Object.freeze([
    ATTR.operation, ATTR.physicalPart, ATTR.productionSheet, ATTR.exportRank, ATTR.exportSource, ATTR.exportXMm,
    ATTR.exportYMm,
  ]);

  // Transport labels of a capture: dropped from the CorelDRAW transfer drawing.
  const TRANSFER_DROPPED = Object.freeze([
    ATTR.corelId, ATTR.corelIndex, ATTR.corelSubpathIndex, ATTR.sessionId, ATTR.copyIndex, ATTR.grooveMode,
    ATTR.operation,
  ]);

  // Labels the source hash treats as transport rather than geometry.
  const HASH_TRANSPORT = Object.freeze([ATTR.corelId, ATTR.corelIndex, ATTR.corelSubpathIndex, ATTR.sessionId, ATTR.copyIndex]);

  const name = (attribute) => String(attribute ?? '');
  const startsWithAny = (attribute, prefixes) => prefixes.some((prefix) => name(attribute).startsWith(prefix));
  const SOURCE_PREFIX = 'data-brennholt-source-';
  const EXPORT_PREFIX = 'data-brennholt-export-';
  const COREL_PREFIX = 'data-brennholt-corel-';

  const RULES = Object.freeze({
    // The part parser keeps these on every shape it rewrites.
    keptOnShapeRewrite: (attribute) => startsWithAny(attribute, [PREFIX.brennholt, PREFIX.velmora]),
    // Export clones lose these (and every CorelDRAW lock) before the source audit.
    strippedFromExportClone: (attribute) => startsWithAny(attribute, [PREFIX.velmora, PREFIX.tivver]),
    // Presentation copied from a source leaf to a production part skips these.
    skippedInPresentationCopy: (attribute) =>
      startsWithAny(attribute, [PREFIX.velmora, PREFIX.tivver, SOURCE_PREFIX, EXPORT_PREFIX]),
    droppedFromCorelTransfer: (attribute) => TRANSFER_DROPPED.includes(name(attribute)) || name(attribute).startsWith(SOURCE_PREFIX),
    sourceHashTransport: (attribute) =>
      HASH_TRANSPORT.includes(name(attribute)) || startsWithAny(attribute, [SOURCE_PREFIX, COREL_PREFIX]),
    // Sheet outline frames lose all three drawing prefixes.
    strippedFromSheetOutline: (attribute) => startsWithAny(attribute, [PREFIX.brennholt, PREFIX.velmora, PREFIX.tivver]),
    // The centreline and sign-frame outputs carry no system labels.
    strippedFromModuleOutput: (attribute) => startsWithAny(attribute, [PREFIX.brennholt, PREFIX.velmora]),
  });

  // Removes the attributes a rule picks from `root` and every element below it; answers how
  // many went.
  function stripAttributes(root, picks) {
    if (!root || root.nodeType !== 1) return 0;
    let removed = 0;
    for (const element of [root, ...root.getElementsByTagName('*')]) {
      for (const attribute of [...element.attributes]) {
        if (!picks(attribute.name)) continue;
        element.removeAttributeNode(attribute);
        removed++;
      }
    }
    return removed;
  }

  global.BrennholtSvgMetadata = Object.freeze({
    PREFIX,
    ATTR,
    VALUE,
    INCOMING_SOURCE_STRIPPED,
    EXPORT_ROUTING,
    TRANSFER_DROPPED,
    HASH_TRANSPORT,
    ...RULES,
    stripAttributes,
  });
})(typeof window !== 'undefined' ? window : globalThis);
