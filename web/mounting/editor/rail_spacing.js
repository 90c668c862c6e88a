// Requests of the rail command's rail modes and the checks of their answers:
// `BrennholtLabRailSpacing` (heights, candidates, rails, choose, drilling, and the spacing
// distribution of a letter's holes along its rails: `request` builds it, `distribute` runs it).
(function installRailSpacing(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const K = () => global.BrennholtFrameChecks;
  const UNAVAILABLE = 'Native rail selection unavailable';
  const CANDIDATE_FLAGS = ['terminal', 'anchor', 'freeEnd', 'offAxis'];
  const SELECTION_FLAGS = ['terminal', 'anchor', 'freeEnd', 'junction', 'corner', 'minFill', 'offAxis'];
  const DISTRIBUTED_FLAGS = ['terminal', 'anchor', 'freeEnd', 'minFill', 'railDistributed'];
  const SPACING_UNAVAILABLE = 'Native rail spacing unavailable';
  const SPACING_INVALID = 'Invalid native rail distribution';

  const rails = (request, signal, check) =>
    N().call('native_frame_rails', request, { name: 'rails', signal, check, unavailable: UNAVAILABLE });

  // 1 to 100 heights, strictly rising, within the band of the lettering.
  function heights(lines, profile, y, height, signal) {
    const lo = y + profile / 2 - 0.02;
    const hi = y + height - profile / 2 + 0.02;
    return rails({ mode: 'heights', lines, profile, boundsY: y, boundsHeight: height }, signal, (answer) => {
      const ok = Array.isArray(answer) && answer.length >= 1 && answer.length <= 100 &&
        answer.every((v, i) => K().finite(v) && v >= lo && v <= hi && (i === 0 || v > answer[i - 1]));
      K().require(ok, 'Invalid native rail heights');
    });
  }

  // Per query, one row per group.
  async function candidates(request, signal) {
    const answer = await rails({ mode: 'candidates', request }, signal, (a) => {
      let count = 0;
      const ok = a && Array.isArray(a.rows) && a.rows.length === request.queries.length &&
        a.rows.every((rows) => Array.isArray(rows) && rows.length === request.groups.length &&
          rows.every((row) => row && Array.isArray(row.points) && Array.isArray(row.extra) &&
            [row.points, row.extra].every((list) => list.every((p) => {
              count++;
              return K().railPoint(p, CANDIDATE_FLAGS);
            }))));
      K().require(ok && count <= K().MAX_POINTS, 'Invalid native rail candidates');
    });
    return answer.rows;
  }

  // null, or the best pair: chosen points per group, six scores and two candidate heights.
  function select(request, signal) {
    const heightsSent = request.candidates.map((c) => c.y);
    return rails({ mode: 'rails', ...request }, signal, (answer) => {
      if (answer === null) return;
      const { require, finite, railPoint, ascending, MAX_POINTS } = K();
      require(answer && Array.isArray(answer.chosen) && answer.chosen.length === request.groups.length, 'Invalid native rail selection');
      require(answer.chosen.every((list) => Array.isArray(list) && list.length <= MAX_POINTS && list.every((p) => railPoint(p, SELECTION_FLAGS)) && ascending(list)), 'Invalid native rail selection');
      require(Array.isArray(answer.score) && answer.score.length === 6 && answer.score.every(finite), 'Invalid native rail selection');
      const rows = answer.rows;
      require(Array.isArray(rows) && rows.length === 2 && rows.every(finite) && rows[1] > rows[0] && rows.every((y) => heightsSent.includes(y)), 'Invalid native rail selection');
      require(!request.auto || rows[1] - rows[0] >= request.profile + 0.1, 'Invalid native rail selection');
    });
  }

  // One list of chosen points per item, each ascending by y, then x.
  function choose(items, spacing, signal) {
    return rails({ mode: 'choose', items, spacing }, signal, (answer) => {
      const { require, railPoint, ascending, MAX_POINTS } = K();
      const ok = Array.isArray(answer) && answer.length === items.length &&
        answer.every((list) => Array.isArray(list) && list.length <= MAX_POINTS && list.every((p) => railPoint(p)) && ascending(list));
      require(ok, 'Invalid native frame choices');
    });
  }

  // The distribution of one letter: `rails` the page's rails ({y, runs, poly: the rail piece's
  // outline}), `part` the letter, `settings` the drilling settings, `frame` the frame settings.
  // Also the `distribution` of the letter's choose request.
  function request(rails, part, settings, frame) {
    return {
      rails: rails.map((rail) => ({ y: rail.y, runs: rail.runs ?? [], poly: rail.poly })),
      polys: part.polys,
      diameterMm: settings.diameterMm,
      edgeMm: settings.edgeMm,
      stepMm: settings.stepMm,
      profileMm: frame.profileMm,
      frameEdgeMm: frame.edgeMm,
      minSupportMm: frame.minSupportMm,
    };
  }

  function cancelled() {
    const error = new Error('Cancelled');
    error.name = 'AbortError';
    return error;
  }

  // The letter's selected holes spread again along its rail runs: at most as many as were
  // selected, ascending by y, then x.
  async function distribute(selected, rails, part, settings, frame, requiredCount, signal) {
    const item = { selected, required: requiredCount, distribution: request(rails, part, settings, frame) };
    try {
      const [answer] = await N().call('native_frame_rails', { mode: 'distribute', items: [item] }, {
        name: 'spacing',
        signal,
        unavailable: SPACING_UNAVAILABLE,
        check: (a) => {
          const { require, railPoint, ascending } = K();
          const ok = Array.isArray(a) && a.length === 1 && Array.isArray(a[0]) && a[0].length <= selected.length &&
            a[0].every((p) => railPoint(p, DISTRIBUTED_FLAGS, [])) && ascending(a[0]);
          require(ok, SPACING_INVALID);
        },
      });
      return answer;
    } catch (error) {
      throw N().isAbort(error) ? cancelled() : error;
    }
  }

  // Per item, per segment, the drilling positions: at most 2001 points with rising axis
  // positions within the segment.
  function drilling(items, signal) {
    return N().call('native_frame_drilling', { items }, {
      name: 'drilling',
      signal,
      unavailable: 'Native frame drilling unavailable',
      check: (answer) => {
        const { require, finite, boundedPoint, length } = K();
        require(Array.isArray(answer) && answer.length === items.length, 'Invalid native drilling batch');
        answer.forEach((groups, i) => {
          const segments = items[i].segments;
          require(Array.isArray(groups) && groups.length === segments.length, 'Invalid native drilling group');
          groups.forEach((points, k) => {
            require(Array.isArray(points) && points.length <= 2001, 'Invalid native drilling points');
            const l = length(segments[k].a, segments[k].b);
            let previous = -Infinity;
            for (const p of points) {
              const ok = boundedPoint(p) && finite(p.axisPositionMm) && typeof p.offAxis === 'boolean' && p.axisPositionMm > previous &&
                p.axisPositionMm >= 0 && p.axisPositionMm <= l + 1e-7 * Math.max(1, l);
              require(ok, 'Invalid native drilling point');
              previous = p.axisPositionMm;
            }
          });
        });
      },
    });
  }

  global.BrennholtLabRailSpacing = Object.freeze({ heights, candidates, select, choose, request, distribute, drilling });
})(typeof window !== 'undefined' ? window : globalThis);
