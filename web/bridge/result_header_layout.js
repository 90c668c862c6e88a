// Desktop layer: keeps the result header on one line, so the time bar's changing texts clip
// with an ellipsis instead of wrapping the header and shifting the result view. A help button
// in the row keeps its own round size: it has no text to share the width with.
function stabilizeTivverHeaderLayout() {
  const info = document.getElementById('resultInfo');
  const row = info?.parentElement;
  if (!info || !row || row.dataset.brennholtStableHeader === '1') return;
  row.dataset.brennholtStableHeader = '1';
  Object.assign(row.style, { display: 'flex', flexWrap: 'nowrap', alignItems: 'center' });
  [...row.children].forEach((child, index) => {
    child.style.minWidth = '0';
    child.style.whiteSpace = 'nowrap';
    if (index === 0 || child.classList.contains('bh-help-q')) {
      child.style.flex = '0 0 auto';
      return;
    }
    Object.assign(child.style, { flex: '1 1 0', overflow: 'hidden', textOverflow: 'ellipsis' });
  });
  info.style.flex = '1.15 1 0';
}
