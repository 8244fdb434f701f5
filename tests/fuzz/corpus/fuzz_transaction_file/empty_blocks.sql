<query
/>
 <query
/>
<query

/>