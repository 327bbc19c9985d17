function addLink() {
  var a = document.createElement('a');
  a.href = 'made.html';
  a.textContent = 'made';
  document.body.appendChild(a);
}
addLink();
var products = document.querySelectorAll('a.product');
for (var i = 0; i < products.length; i++)
  products[i].href = products[i].getAttribute('href') + '?ref=shop';
document.getElementById('gone').remove();
document.querySelector('meta[name=description]').content = 'scripted description';
