// Tongue-and-groove joints laid out in projection while a cut sequence is planned. The part's
// floor (its slices 0.0001, 0.4 and 0.7999 above the bottom, within the groove) is found once;
// every separating cut places its joints on the cut piece's share of that floor as the machining
// will, adds the tongues to the pieces on the negative side and removes the sockets from the
// others, so that the plan's bed fit and cut guards see the joints and the joint ids are those the
// machining gives.

import { placeConnections } from './bed_cutting.mjs';
import { connectionOf, placeJoints, prepareJointSection } from './joints.mjs';
import { solidFrom } from './print_parts.mjs';
import { projected } from './projected_pieces.mjs';

const FLOOR_SLICES = [0.0001, 0.4, 0.7999];

// The joint step of the planner for `part` with the joint machining step `machineJoints`
// (null when joints are off): (piece, cut, children, template) → the children with their joints.
export function jointPlanner(S, part, machineJoints) {
  if (!machineJoints) return null;
  const { CrossSection } = S.wasm;
  const { clearance, floorTop } = machineJoints;
  const solid = solidFrom(S, part.mesh);
  const section = prepareJointSection(S, solid, floorTop);
  // A floor thinner than a slice height is sliced just below its top instead.
  const highest = section.topZ - section.bottomZ - 0.0001;
  const floor = FLOOR_SLICES.map((dz) => S.own(solid.slice(section.bottomZ + Math.min(dz, highest)))).reduce((a, b) => S.own(CrossSection.intersection(a, b)));
  const available = S.own(CrossSection.intersection(section.available, floor));
  return (piece, cut, children, template) => {
    const own = S.own(new CrossSection(piece.footprint, 'EvenOdd'));
    const clip = (shape) => S.own(CrossSection.intersection(shape, own));
    const local = { ...section, middle: clip(section.middle), groove: clip(section.groove), available: clip(available) };
    const joints = placeJoints(S, local, cut, clearance);
    const made = joints.map((joint, i) => connectionOf(joint, cut, clearance, section, `${piece.id}:${i + 1}`));
    const shaped = children.map((child) => {
      const centre = [(child.bounds.min[0] + child.bounds.max[0]) / 2, (child.bounds.min[1] + child.bounds.max[1]) / 2];
      const negative = cut.normal[0] * centre[0] + cut.normal[1] * centre[1] - cut.offset < 0;
      let shape = S.own(new CrossSection(child.footprint, 'EvenOdd'));
      for (const joint of joints) {
        const tool = negative ? joint.male : joint.female;
        if (S.own(CrossSection.intersection(shape, tool)).area() <= 1e-9) continue;
        shape = S.own(negative ? CrossSection.union(shape, tool) : CrossSection.difference(shape, tool));
      }
      return projected(S, child.id, shape.toPolygons(), template);
    });
    placeConnections(shaped, piece.connections, made);
    return shaped;
  };
}
